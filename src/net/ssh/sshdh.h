// SSH-2 crypto layer: the Diffie-Hellman key pair of "diffie-hellman-group1-sha1".
#pragma once

#include <string>
#include <string_view>

#include "net/ssh/sshbn.h"

namespace norva {

// p, g, a secret exponent x and the public value e = g^x mod p. Construction loads the
// 1024-bit Second Oakley Group (RFC 2409) with g = 2. The exponent and every secret
// derived from it are cleared when freed; exponentiation with x runs in constant time.
class TSSHDH {
public:
    // The group prime of RFC 2409, section 6.2, as hexadecimal text.
    static std::string Group1PrimeHex();

    TSSHDH();
    ~TSSHDH();
    TSSHDH(const TSSHDH&) = delete;
    TSSHDH& operator=(const TSSHDH&) = delete;

    // EDHError "hex2bn failed!" on bad text.
    void SetGroup(std::string_view gHex, std::string_view pHex);
    // Draws x with 2 * bits random bits (the SSH-2 exchange passes 320) until e is a
    // valid public value. EDHError "p is not valid" without p, "group too small" unless
    // p has more than 2 * bits bits, "Too many tries generating key" after 10 pairs.
    void GenerateKey(int bits);
    // Uses a given exponent instead of a random one (known-answer checks).
    void SetPrivateKey(const BIGNUM* x);
    // True when 1 < v < p - 1 and v has at least two bits set (so neither 0, 1, a power
    // of two, p - 1 nor anything at or above p; never a negative value).
    bool IsValidPublic(const BIGNUM* v) const;
    // K = f^x mod p. ESSHError "Bad server pub key" when f is not a valid public value.
    BNPtr ComputeSecret(const BIGNUM* f) const;

    const BIGNUM* P() const { return p_.get(); }
    const BIGNUM* G() const { return g_.get(); }
    // e, the value sent to the peer (nullptr before a key is made).
    const BIGNUM* PublicKey() const { return pub_.get(); }

private:
    void MakePublic();

    BNPtr p_, g_, priv_, pub_;
};

}  // namespace norva
