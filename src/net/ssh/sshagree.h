// SSH-2 crypto layer: the ephemeral key agreements of the key exchanges (X25519, ECDH on
// the NIST curves, Diffie-Hellman in the MODP groups) through the library's EVP interface.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "net/ssh/sshbn.h"

namespace norva {

// One side of an exchange: a fresh key pair made at construction, our public value, and
// the shared secret K with the server's value. Secrets are cleared when freed.
class TSSHKeyAgreement {
public:
    virtual ~TSSHKeyAgreement() = default;
    // Our public value as the body of its field in the init message: the string Q_C of
    // the curves, the mpint e of Diffie-Hellman (so a string of the body is its wire form).
    const std::string& ClientValue() const { return client_; }
    // K from the body of the server's field (Q_S or f). ESSHError "Bad server pub key" when
    // it is not a valid public value of the group. May run again with the same value.
    virtual BNPtr Agree(std::string_view serverValue) = 0;
    // The server's value as it enters the exchange hash (set by Agree).
    const std::string& ServerValue() const { return server_; }

protected:
    std::string client_, server_;
};

// curve25519-sha256 (RFC 8731): 32-byte X25519 public values; an all-zero secret is refused.
std::unique_ptr<TSSHKeyAgreement> NewX25519Agreement();
// ecdh-sha2-* (RFC 5656) on the library's named curve ("P-256", "P-384", "P-521"): the
// public values are encoded points, K is the x coordinate of the shared point.
std::unique_ptr<TSSHKeyAgreement> NewECDHAgreement(const char* curve);
// diffie-hellman-group14/16 (RFC 3526 groups, the library's "modp_2048", "modp_4096").
std::unique_ptr<TSSHKeyAgreement> NewModpAgreement(const char* group);
// diffie-hellman-group1-sha1: the 1024-bit group of TSSHDH with its 640-bit exponent.
std::unique_ptr<TSSHKeyAgreement> NewGroup1Agreement();

// The body of an SSH-2 mpint of a non-negative value (a 0x00 in front when the top bit
// is set; empty for zero).
std::string MPIntBody(const BIGNUM* v);

}  // namespace norva
