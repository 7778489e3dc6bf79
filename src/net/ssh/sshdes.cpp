// SSH crypto layer: triple DES through EVP des-ede3-cbc (single DES as the key K||K||K,
// which the default provider serves without loading the legacy one).
#include "net/ssh/sshdes.h"

#include <cstdint>
#include <cstring>

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include "net/ssh/sshutil.h"

namespace norva {
namespace detail {

// One CBC pass of EDE triple DES with its own chain. EVP fixes the direction when a
// context is initialised, so the chain value is tracked here and the context is
// re-initialised from it whenever the key, the IV or the direction changes.
class DesCbcPass {
public:
    DesCbcPass() : ctx_(EVP_CIPHER_CTX_new()) {
        if (!ctx_) throw ESSHError("cipher context failed");
        std::memset(key_, 0, sizeof key_);
        std::memset(iv_, 0, sizeof iv_);
    }
    ~DesCbcPass() {
        EVP_CIPHER_CTX_free(ctx_);
        OPENSSL_cleanse(key_, sizeof key_);
        OPENSSL_cleanse(iv_, sizeof iv_);
    }
    DesCbcPass(const DesCbcPass&) = delete;
    DesCbcPass& operator=(const DesCbcPass&) = delete;

    void SetKey3(const uint8_t* key) {
        std::memcpy(key_, key, 24);
        dir_ = -1;
    }
    void SetKey1(const uint8_t* key) {
        for (int i = 0; i < 3; ++i) std::memcpy(key_ + 8 * i, key, 8);
        dir_ = -1;
    }
    void SetIV(const void* iv) {
        if (iv) std::memcpy(iv_, iv, 8);
        else std::memset(iv_, 0, 8);
        dir_ = -1;
    }

    void Run(int encrypt, const uint8_t* in, uint8_t* out, size_t len) {
        if (len % 8) throw ESSHError("cipher input is not a whole number of blocks");
        if (len == 0) return;
        if (dir_ != encrypt) {
            if (EVP_CipherInit_ex(ctx_, EVP_des_ede3_cbc(), nullptr, key_, iv_, encrypt) != 1 ||
                EVP_CIPHER_CTX_set_padding(ctx_, 0) != 1)
                throw ESSHError("cipher init failed");
            dir_ = encrypt;
        }
        uint8_t next[8];
        if (!encrypt) std::memcpy(next, in + len - 8, 8);
        int outl = 0;
        if (len > size_t(INT32_MAX) || EVP_CipherUpdate(ctx_, out, &outl, in, int(len)) != 1 ||
            outl != int(len))
            throw ESSHError("cipher update failed");
        if (encrypt) std::memcpy(next, out + len - 8, 8);
        std::memcpy(iv_, next, 8);
    }

private:
    EVP_CIPHER_CTX* ctx_;
    uint8_t key_[24];
    uint8_t iv_[8];
    int dir_ = -1;
};

}  // namespace detail

TSSHDES3::TSSHDES3() : pass_(std::make_unique<detail::DesCbcPass>()) {}
TSSHDES3::~TSSHDES3() = default;

void TSSHDES3::SetIV(const void* iv) { pass_->SetIV(iv); }
void TSSHDES3::SetKey(const void* key) { pass_->SetKey3(static_cast<const uint8_t*>(key)); }

void TSSHDES3::Encrypt(const void* in, void* out, size_t len) {
    pass_->Run(1, static_cast<const uint8_t*>(in), static_cast<uint8_t*>(out), len);
}

void TSSHDES3::Decrypt(const void* in, void* out, size_t len) {
    pass_->Run(0, static_cast<const uint8_t*>(in), static_cast<uint8_t*>(out), len);
}

TSSH1DES3::TSSH1DES3() {
    for (auto& p : pass_) p = std::make_unique<detail::DesCbcPass>();
}
TSSH1DES3::~TSSH1DES3() = default;

void TSSH1DES3::SetIV(const void*) {
    for (auto& p : pass_) p->SetIV(nullptr);
}

void TSSH1DES3::SetKey(const void* key) {
    const auto* k = static_cast<const uint8_t*>(key);
    for (int i = 0; i < 3; ++i) pass_[i]->SetKey1(k + 8 * i);
}

void TSSH1DES3::Encrypt(const void* in, void* out, size_t len) {
    auto* o = static_cast<uint8_t*>(out);
    pass_[0]->Run(1, static_cast<const uint8_t*>(in), o, len);
    pass_[1]->Run(0, o, o, len);
    pass_[2]->Run(1, o, o, len);
}

void TSSH1DES3::Decrypt(const void* in, void* out, size_t len) {
    auto* o = static_cast<uint8_t*>(out);
    pass_[2]->Run(0, static_cast<const uint8_t*>(in), o, len);
    pass_[1]->Run(1, o, o, len);
    pass_[0]->Run(0, o, o, len);
}

}  // namespace norva
