// SSH crypto layer: AES in counter mode ("aes128-ctr", "aes192-ctr", "aes256-ctr").
#pragma once

#include <cstdint>

#include <openssl/evp.h>

#include "net/ssh/sshcipher.h"

namespace norva {

// AES-CTR (RFC 4344) through EVP. The counter runs on from call to call, so a packet
// may be processed in pieces; encrypting and decrypting are the same operation. The
// 16-byte IV is the initial counter block.
class TSSHAESCTR final : public TSSHCipher {
public:
    // keyBits: 128, 192 or 256.
    explicit TSSHAESCTR(int keyBits);
    ~TSSHAESCTR() override;
    TSSHAESCTR(const TSSHAESCTR&) = delete;
    TSSHAESCTR& operator=(const TSSHAESCTR&) = delete;

    int BlockSize() const override { return 16; }
    std::string Name() const override;
    int KeyBits() const override { return keyBits_; }
    void SetIV(const void* iv) override;
    void SetKey(const void* key) override;
    void Encrypt(const void* in, void* out, size_t len) override;
    void Decrypt(const void* in, void* out, size_t len) override { Encrypt(in, out, len); }

private:
    int keyBits_;
    EVP_CIPHER_CTX* ctx_;
    uint8_t key_[32] = {};
    uint8_t iv_[16] = {};
    // Key or IV changed since the context was last set up.
    bool stale_ = true;
};

}  // namespace norva
