// SSH-2 crypto layer: ssh-dss signature verification through EVP (DSA, SHA-1).
#include "net/ssh/sshdsa.h"

#include <memory>

#include <openssl/core_names.h>
#include <openssl/dsa.h>
#include <openssl/err.h>
#include <openssl/evp.h>

#include "net/ssh/sshutil.h"

namespace norva {

namespace {
// These deleters let unique_ptr release library objects on every exit path, including throws.
struct MdCtxFree { void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); } };
struct SigFree { void operator()(DSA_SIG* s) const { DSA_SIG_free(s); } };

// Zero and negative values are both refused for p, q, g and y.
bool Positive(const BIGNUM* v) { return !BN_is_zero(v) && !BN_is_negative(v); }
}  // namespace

TSSHDSA::TSSHDSA() = default;
TSSHDSA::~TSSHDSA() { EVP_PKEY_free(key_); }

void TSSHDSA::ReadPublicKey(std::string_view blob) {
    // One error object serves every rejection path, so all malformed-blob cases raise the same
    // message.
    const ESSHError bad("bad ssh-dss host key");
    TSSHBuffer b(int(blob.size()));
    b.Append(blob);
    std::string name;
    BNPtr p = NewBN(), q = NewBN(), g = NewBN(), y = NewBN();
    // The checks short-circuit in field order; Length() != 0 refuses any bytes left after y.
    if (!b.GetString(name) || name != "ssh-dss" || !b.GetMPInt2(p.get()) || !b.GetMPInt2(q.get()) ||
        !b.GetMPInt2(g.get()) || !b.GetMPInt2(y.get()) || b.Length() != 0)
        throw bad;
    SetPublicKey(p.get(), q.get(), g.get(), y.get());
}

void TSSHDSA::SetPublicKey(const BIGNUM* p, const BIGNUM* q, const BIGNUM* g, const BIGNUM* y) {
    const ESSHError bad("bad ssh-dss host key");
    if (!Positive(p) || !Positive(q) || !Positive(g) || !Positive(y)) throw bad;
    EVP_PKEY* key = PublicKeyFromParams("DSA", {{OSSL_PKEY_PARAM_FFC_P, p},
                                                {OSSL_PKEY_PARAM_FFC_Q, q},
                                                {OSSL_PKEY_PARAM_FFC_G, g},
                                                {OSSL_PKEY_PARAM_PUB_KEY, y}});
    if (!key) throw bad;
    // The old key is freed only after the new one is built, so a refused key leaves the previous
    // key in use.
    EVP_PKEY_free(key_);
    key_ = key;
}

bool TSSHDSA::Verify(std::string_view signatureBlob, const void* data, size_t len) const {
    TSSHBuffer b(int(signatureBlob.size()));
    b.Append(signatureBlob);
    std::string name, rs;
    if (!b.GetString(name) || name != "ssh-dss" || !b.GetString(rs) || b.Length() != 0) return false;
    return VerifyRaw(rs, data, len);
}

bool TSSHDSA::VerifyRaw(std::string_view rs, const void* data, size_t len) const {
    // Exactly 40 bytes are needed, two 20-byte halves; any other size is a plain refusal without
    // touching the library.
    if (!key_ || rs.size() != 40) return false;
    const auto* raw = reinterpret_cast<const unsigned char*>(rs.data());
    std::unique_ptr<DSA_SIG, SigFree> sig(DSA_SIG_new());
    BIGNUM* r = BN_bin2bn(raw, 20, nullptr);
    BIGNUM* s = BN_bin2bn(raw + 20, 20, nullptr);
    // DSA_SIG_set0 takes ownership only on success, so on failure r and s are freed here; BN_free
    // ignores null.
    if (!sig || !r || !s || DSA_SIG_set0(sig.get(), r, s) != 1) {
        BN_free(r);
        BN_free(s);
        throw ESSHError("DSA signature conversion failed");
    }
    unsigned char* der = nullptr;
    // The library verifies a DER signature, so r and s are re-encoded; der is allocated by the
    // library and freed on each path below.
    const int derLen = i2d_DSA_SIG(sig.get(), &der);
    if (derLen <= 0) throw ESSHError("DSA signature conversion failed");
    std::unique_ptr<EVP_MD_CTX, MdCtxFree> md(EVP_MD_CTX_new());
    // SHA-1 is given here so that EVP_DigestVerify hashes data itself.
    if (!md || EVP_DigestVerifyInit(md.get(), nullptr, EVP_sha1(), nullptr, key_) != 1) {
        OPENSSL_free(der);
        throw ESSHError("DSA verification could not start");
    }
    // 1 is a valid signature; 0 or an error on a signature the key refuses is a refusal.
    const bool ok =
        EVP_DigestVerify(md.get(), der, size_t(derLen), static_cast<const unsigned char*>(data), len) == 1;
    OPENSSL_free(der);
    // A refusal leaves entries on the library's error queue; clearing them keeps later calls from
    // seeing stale errors.
    if (!ok) ERR_clear_error();
    return ok;
}

}  // namespace norva
