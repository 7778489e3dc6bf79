// SSH-2 crypto layer: verification of "ssh-dss" host-key signatures (DSA over SHA-1).
#pragma once

#include <cstddef>
#include <string_view>

#include <openssl/types.h>

#include "net/ssh/sshbn.h"

namespace norva {

class TSSHDSA {
public:
    TSSHDSA();
    ~TSSHDSA();
    TSSHDSA(const TSSHDSA&) = delete;
    TSSHDSA& operator=(const TSSHDSA&) = delete;

    // The host-key blob: string "ssh-dss", mpint p, q, g, y, and nothing after them.
    // ESSHError "bad ssh-dss host key" when it is malformed, a value is not positive or
    // the library refuses the key.
    void ReadPublicKey(std::string_view blob);
    void SetPublicKey(const BIGNUM* p, const BIGNUM* q, const BIGNUM* g, const BIGNUM* y);

    // The signature blob: string "ssh-dss", string of 40 bytes (r and s, 20 bytes each,
    // unsigned big-endian). True when it is well formed and a valid DSA signature of
    // SHA-1(data) under the key; false otherwise (also before a key is loaded).
    bool Verify(std::string_view signatureBlob, const void* data, size_t len) const;
    // The same with the 40 bytes r || s alone.
    bool VerifyRaw(std::string_view rs, const void* data, size_t len) const;

private:
    EVP_PKEY* key_ = nullptr;
};

}  // namespace norva
