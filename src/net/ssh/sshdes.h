// SSH crypto layer: triple DES, "3des-cbc" for SSH-2 and the three-pass "des3-cbc" of SSH-1.
#pragma once

#include <cstdint>
#include <memory>

#include "net/ssh/sshcipher.h"

namespace norva {

namespace detail {
class DesCbcPass;
}

// "3des-cbc": EDE triple DES in outer CBC mode with one IV; key bytes 0-7, 8-15, 16-23.
class TSSHDES3 final : public TSSHCipher {
public:
    TSSHDES3();
    ~TSSHDES3() override;
    int BlockSize() const override { return 8; }
    std::string Name() const override { return "3des-cbc"; }
    int KeyBits() const override { return 168; }
    void SetIV(const void* iv) override;
    void SetKey(const void* key) override;
    void Encrypt(const void* in, void* out, size_t len) override;
    void Decrypt(const void* in, void* out, size_t len) override;

private:
    std::unique_ptr<detail::DesCbcPass> pass_;
};

// "des3-cbc" of SSH-1: three single-DES CBC passes, each with its own IV and chain.
// Encrypt is enc(K1) -> dec(K2) -> enc(K3); Decrypt is dec(K3) -> enc(K2) -> dec(K1).
// SetIV zeroes all three IVs whatever it is given. KeyBits() reports 16, the value the
// protocol code has always shown for it; the key is 24 bytes.
class TSSH1DES3 final : public TSSHCipher {
public:
    TSSH1DES3();
    ~TSSH1DES3() override;
    int BlockSize() const override { return 8; }
    std::string Name() const override { return "des3-cbc"; }
    int KeyBits() const override { return 16; }
    void SetIV(const void* iv) override;
    void SetKey(const void* key) override;
    void Encrypt(const void* in, void* out, size_t len) override;
    void Decrypt(const void* in, void* out, size_t len) override;

private:
    std::unique_ptr<detail::DesCbcPass> pass_[3];
};

}  // namespace norva
