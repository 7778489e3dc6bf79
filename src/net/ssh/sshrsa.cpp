// SSH-1 crypto layer: RSA public keys and PKCS#1 v1.5 encryption through EVP.
#include "net/ssh/sshrsa.h"

#include <memory>
#include <string>

#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rsa.h>

#include "net/ssh/sshpacket.h"
#include "net/ssh/sshutil.h"

namespace norva {

namespace {
struct PkeyFree { void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); } };
struct PkeyCtxFree { void operator()(EVP_PKEY_CTX* c) const { EVP_PKEY_CTX_free(c); } };
}  // namespace

TSSHRSA::TSSHRSA() = default;
TSSHRSA::~TSSHRSA() = default;

// Reads e and n into fresh numbers and stores them only after both have parsed, so a short message
// (the reader throws) leaves the key held before unchanged; the bit count is read and dropped.
void TSSHRSA::ReadPublicKey(TSSHPacketReceiver& r) {
    r.GetUInt32();
    BNPtr e = NewBN(), n = NewBN();
    r.GetMPInt(e.get());
    r.GetMPInt(n.get());
    e_ = std::move(e);
    n_ = std::move(n);
}

// The same layout from a buffer. The buffer readers return false instead of throwing, so the three
// reads are chained and any short read becomes "bad packet format", again before either member
// changes.
void TSSHRSA::ReadPublicKey(TSSHBuffer& b) {
    uint32_t bits;
    BNPtr e = NewBN(), n = NewBN();
    if (!b.GetUInt32(bits) || !b.GetMPInt1(e.get()) || !b.GetMPInt1(n.get()))
        throw ESSHError("bad packet format");
    e_ = std::move(e);
    n_ = std::move(n);
}

// Keeps its own copies of both numbers; a failed copy leaves that member null and raises the
// error.
void TSSHRSA::SetPublicKey(const BIGNUM* n, const BIGNUM* e) {
    n_.reset(BN_dup(n));
    e_.reset(BN_dup(e));
    if (!n_ || !e_) throw ESSHError("out of memory for a big number");
}

BNPtr TSSHRSA::PublicEncrypt(const BIGNUM* value) const {
    // An e of 0 or 1 has at most one bit and is refused; e = 3 (two bits, odd) passes.
    if (!e_ || BN_num_bits(e_.get()) <= 1 || !BNIsOdd(e_.get()))
        throw ESSHError("exponent too small or not odd");
    const ESSHError failed("rsa encrypt failed");
    if (!n_ || BN_is_zero(n_.get())) throw failed;

    std::unique_ptr<EVP_PKEY, PkeyFree> key(PublicKeyFromParams(
        "RSA", {{OSSL_PKEY_PARAM_RSA_N, n_.get()}, {OSSL_PKEY_PARAM_RSA_E, e_.get()}}));
    if (!key) throw failed;

    std::unique_ptr<EVP_PKEY_CTX, PkeyCtxFree> ctx(EVP_PKEY_CTX_new_from_pkey(nullptr, key.get(), nullptr));
    if (!ctx || EVP_PKEY_encrypt_init(ctx.get()) != 1 ||
        EVP_PKEY_CTX_set_rsa_padding(ctx.get(), RSA_PKCS1_PADDING) != 1)
        throw failed;

    std::string in = BNToBytes(value);
    // The output is sized to the modulus length, the most PKCS#1 encryption writes; outLen then
    // holds the count actually written, and the plaintext and ciphertext copies are both cleansed
    // once used.
    std::string out(size_t(BNByteLength(n_.get())), '\0');
    size_t outLen = out.size();
    const int rc = EVP_PKEY_encrypt(ctx.get(), reinterpret_cast<unsigned char*>(out.data()), &outLen,
                                    reinterpret_cast<const unsigned char*>(in.data()), in.size());
    OPENSSL_cleanse(in.data(), in.size());
    if (rc != 1 || outLen == 0) throw failed;
    BNPtr result = BNFromBytes(std::string_view(out).substr(0, outLen));
    OPENSSL_cleanse(out.data(), out.size());
    return result;
}

}  // namespace norva
