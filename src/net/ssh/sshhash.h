// SSH crypto layer: message digests (SHA-1, SHA-2, MD5) over the crypto library.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include <openssl/evp.h>

namespace norva {

// A running digest. Final writes DigestLength() bytes and starts the digest afresh.
// Library failures raise ESSHError.
class TSSHHash {
public:
    virtual ~TSSHHash() = default;
    virtual int DigestLength() const { return 0; }
    virtual void Update(const void* /*bytes*/, size_t /*len*/) {}
    virtual void Final(uint8_t* /*out*/) {}

    void Update(std::string_view bytes) { Update(bytes.data(), bytes.size()); }
    // Final() as a byte string.
    std::string Final();
};

// The shared body of the digests the library provides.
class TSSHEvpHash : public TSSHHash {
public:
    ~TSSHEvpHash() override;
    TSSHEvpHash(const TSSHEvpHash&) = delete;
    TSSHEvpHash& operator=(const TSSHEvpHash&) = delete;

    int DigestLength() const override;
    void Update(const void* bytes, size_t len) override;
    void Final(uint8_t* out) override;
    using TSSHHash::Final;
    using TSSHHash::Update;
    // Starts the digest afresh.
    void Reset();

protected:
    explicit TSSHEvpHash(const EVP_MD* md);
    void CopyFrom(const TSSHEvpHash& other);

private:
    const EVP_MD* md_;
    EVP_MD_CTX* ctx_;
};

class TSSHSHA1 final : public TSSHEvpHash {
public:
    static constexpr int kLength = 20;
    TSSHSHA1();
    // Takes over the other object's running state (to restart from a keyed HMAC state).
    void Assign(const TSSHSHA1& other) { CopyFrom(other); }
    static std::string Digest(std::string_view bytes);
};

// Any digest the library names (the SHA-2 digests of the newer key exchanges).
class TSSHDigest final : public TSSHEvpHash {
public:
    explicit TSSHDigest(const EVP_MD* md) : TSSHEvpHash(md) {}
    static std::string Digest(const EVP_MD* md, std::string_view bytes);
};

class TSSHMD5 final : public TSSHEvpHash {
public:
    static constexpr int kLength = 16;
    TSSHMD5();
    static std::string Digest(std::string_view bytes);
};

}  // namespace norva
