// SSH crypto layer: AES-CTR through EVP.
#include "net/ssh/sshaes.h"

#include <climits>
#include <cstring>

#include <openssl/crypto.h>

#include "net/ssh/sshutil.h"

namespace norva {

namespace {
// Maps a key size to the library's CTR cipher; any other size throws.
const EVP_CIPHER* AesCtr(int bits) {
    switch (bits) {
    case 128: return EVP_aes_128_ctr();
    case 192: return EVP_aes_192_ctr();
    case 256: return EVP_aes_256_ctr();
    }
    throw ESSHError("unsupported AES key size");
}
}  // namespace

// The comma operator runs AesCtr first, only so that an unsupported size throws before any context
// is allocated; its result is discarded.
TSSHAESCTR::TSSHAESCTR(int keyBits) : keyBits_(keyBits), ctx_((AesCtr(keyBits), EVP_CIPHER_CTX_new())) {
    if (!ctx_) throw ESSHError("cipher context failed");
}

TSSHAESCTR::~TSSHAESCTR() {
    EVP_CIPHER_CTX_free(ctx_);
    OPENSSL_cleanse(key_, sizeof key_);
}

std::string TSSHAESCTR::Name() const { return "aes" + std::to_string(keyBits_) + "-ctr"; }

void TSSHAESCTR::SetIV(const void* iv) {
    if (iv) std::memcpy(iv_, iv, sizeof iv_);
    else std::memset(iv_, 0, sizeof iv_);
    // Marking the context stale defers setup to Encrypt, so the key and IV may be set in either
    // order.
    stale_ = true;
}

void TSSHAESCTR::SetKey(const void* key) {
    std::memcpy(key_, key, size_t(keyBits_ / 8));
    stale_ = true;
}

void TSSHAESCTR::Encrypt(const void* in, void* out, size_t len) {
    if (stale_) {
        // Setting up again restarts the counter from iv_.
        if (EVP_EncryptInit_ex(ctx_, AesCtr(keyBits_), nullptr, key_, iv_) != 1)
            throw ESSHError("cipher init failed");
        stale_ = false;
    }
    int outl = 0;
    // EVP takes an int length, so larger inputs are refused. CTR must return exactly as many bytes
    // as it was given.
    if (len > size_t(INT_MAX) ||
        EVP_EncryptUpdate(ctx_, static_cast<uint8_t*>(out), &outl, static_cast<const uint8_t*>(in), int(len)) != 1 ||
        outl != int(len))
        throw ESSHError("cipher update failed");
}

}  // namespace norva
