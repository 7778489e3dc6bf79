// SSH-1 crypto layer: the RSA public keys of the server and PKCS#1 v1.5 wrapping of the session key.
#pragma once

#include "net/ssh/sshbn.h"

namespace norva {

class TSSHBuffer;
class TSSHPacketReceiver;

// A public key: modulus n and exponent e only.
class TSSHRSA {
public:
    TSSHRSA();
    ~TSSHRSA();
    TSSHRSA(const TSSHRSA&) = delete;
    TSSHRSA& operator=(const TSSHRSA&) = delete;

    // uint32 bit count (read, not used), SSH-1 mpint e, SSH-1 mpint n. The receiver's
    // readers raise "bad packet format" on a short message; so does the buffer form.
    void ReadPublicKey(TSSHPacketReceiver& receiver);
    void ReadPublicKey(TSSHBuffer& buffer);
    void SetPublicKey(const BIGNUM* n, const BIGNUM* e);

    const BIGNUM* N() const { return n_.get(); }
    const BIGNUM* E() const { return e_.get(); }

    // PKCS#1 v1.5 (type 2, random padding) encryption of value's big-endian bytes,
    // returned as an unsigned big number. ESSHError "exponent too small or not odd"
    // unless e has more than one bit and is odd; "rsa encrypt failed" when the library
    // refuses (no key, value too long for the modulus, ...).
    BNPtr PublicEncrypt(const BIGNUM* value) const;

private:
    BNPtr n_, e_;
};

}  // namespace norva
