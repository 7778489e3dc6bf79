// SSH crypto layer: big-number ownership and the small big-number helpers.
#pragma once

#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include <openssl/bn.h>
#include <openssl/types.h>

namespace norva {

struct BNDeleter {
    void operator()(BIGNUM* b) const { BN_clear_free(b); }
};
struct BNCtxDeleter {
    void operator()(BN_CTX* c) const { BN_CTX_free(c); }
};
// An owned big number; cleared when freed (several hold secrets).
using BNPtr = std::unique_ptr<BIGNUM, BNDeleter>;
using BNCtxPtr = std::unique_ptr<BN_CTX, BNCtxDeleter>;

// A new zero big number; raises ESSHError when the library cannot allocate one.
BNPtr NewBN();
// From big-endian magnitude bytes.
BNPtr BNFromBytes(std::string_view bytes);
// From hexadecimal text; raises ESSHError on bad text.
BNPtr BNFromHex(std::string_view hex);
// The magnitude as BNByteLength(n) big-endian bytes (empty for zero).
std::string BNToBytes(const BIGNUM* n);
// Lower-case hexadecimal without leading zeros ("0" for zero, "-" in front of negatives).
std::string BNToHex(const BIGNUM* n);

// True when n is odd (and not zero).
bool BNIsOdd(const BIGNUM* n);
// (BN_num_bits(n) + 7) / 8.
int BNByteLength(const BIGNUM* n);

// A public key of the named algorithm ("RSA", "DSA", "EC", "DH") made from its
// big-number parameters (OSSL_PKEY_PARAM_* names), a named group ("P-256", "modp_2048")
// and a public value in the library's encoded form (an EC point); the caller owns it.
// nullptr when the library refuses the parameters or cannot allocate.
EVP_PKEY* PublicKeyFromParams(const char* algorithm,
                              std::initializer_list<std::pair<const char*, const BIGNUM*>> params,
                              const char* group = nullptr, std::string_view encodedPublic = {});

}  // namespace norva
