// SSH-2 crypto layer: packet MACs (HMAC, RFC 2104, over sequence number and packet).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include <openssl/evp.h>

#include "net/ssh/sshhash.h"

namespace norva {

class TSSH2MAC {
public:
    virtual ~TSSH2MAC() = default;
    virtual int MacLength() const { return 0; }
    virtual std::string Name() const { return {}; }
    // MAC over the uint32 big-endian sequence number followed by len bytes, into out
    // (MacLength() bytes).
    virtual void Compute(const void* /*bytes*/, size_t /*len*/, uint32_t /*sequence*/,
                         uint8_t* /*out*/) {}
    // Keys the MAC from the first MacLength() bytes at key.
    virtual void SetKey(const void* /*key*/) {}
};

class TSSH2MACSHA1 final : public TSSH2MAC {
public:
    static constexpr int kLength = 20;
    int MacLength() const override { return kLength; }
    std::string Name() const override { return "hmac-sha1"; }
    void Compute(const void* bytes, size_t len, uint32_t sequence, uint8_t* out) override;
    void SetKey(const void* key) override;

private:
    TSSHSHA1 inner_, outer_, work_;
};

// HMAC over a digest of the library, keyed once and restarted from that key for each
// packet: "hmac-sha2-256" (SHA-256, 32-byte key and MAC) and "hmac-sha2-512" (SHA-512,
// 64 bytes). The key is MacLength() bytes.
class TSSH2HMAC final : public TSSH2MAC {
public:
    // digest: "SHA256" or "SHA512"; name: the algorithm name reported (the
    // encrypt-then-MAC forms differ only in where the packet layer applies it).
    TSSH2HMAC(const char* digest, std::string name);
    ~TSSH2HMAC() override;
    TSSH2HMAC(const TSSH2HMAC&) = delete;
    TSSH2HMAC& operator=(const TSSH2HMAC&) = delete;

    int MacLength() const override { return length_; }
    std::string Name() const override { return name_; }
    void Compute(const void* bytes, size_t len, uint32_t sequence, uint8_t* out) override;
    void SetKey(const void* key) override;

private:
    std::string digest_, name_;
    int length_ = 0;
    EVP_MAC* mac_ = nullptr;
    EVP_MAC_CTX* ctx_ = nullptr;
};

// Writes the MAC of the len packet bytes right behind them.
void ComputeMac(TSSH2MAC& mac, uint8_t* packet, size_t len, uint32_t sequence);
// True when the MacLength() bytes behind the len packet bytes are their MAC
// (compared in constant time).
bool CheckMac(TSSH2MAC& mac, const uint8_t* packet, size_t len, uint32_t sequence);

}  // namespace norva
