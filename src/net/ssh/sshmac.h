// SSH-2 crypto layer: packet MACs ("hmac-sha1", RFC 2104 over sequence number and packet).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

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

// Writes the MAC of the len packet bytes right behind them.
void ComputeMac(TSSH2MAC& mac, uint8_t* packet, size_t len, uint32_t sequence);
// True when the MacLength() bytes behind the len packet bytes are their MAC
// (compared in constant time).
bool CheckMac(TSSH2MAC& mac, const uint8_t* packet, size_t len, uint32_t sequence);

}  // namespace norva
