// SSH-2 crypto layer: host-key blobs and signature checks (Ed25519, ECDSA, RSA, DSA).
#include "net/ssh/sshhostkey.h"

#include <openssl/core_names.h>
#include <openssl/ec.h>
#include <openssl/err.h>
#include <openssl/evp.h>

#include "net/ssh/sshbn.h"
#include "net/ssh/sshdsa.h"
#include "net/ssh/sshutil.h"

namespace norva {

namespace {

struct MdCtxFree { void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); } };
struct EcSigFree { void operator()(ECDSA_SIG* s) const { ECDSA_SIG_free(s); } };

// Each host-key algorithm: the key type it signs with and its digest (none: Ed25519
// signs the message itself).
struct Algorithm {
    // This is the negotiated host-key algorithm name that Verify looks up.
    const char* name;
    const char* keyType;
    // The digest is a function pointer so the table stays constant; nullptr marks Ed25519, which
    // signs the message itself.
    const EVP_MD* (*digest)();
};
// Three algorithm names share the "ssh-rsa" key type and differ only in digest; each name appears
// once, so the lookup order does not matter.
const Algorithm kAlgorithms[] = {
    {"ssh-ed25519", "ssh-ed25519", nullptr},
    {"ecdsa-sha2-nistp256", "ecdsa-sha2-nistp256", EVP_sha256},
    {"ecdsa-sha2-nistp384", "ecdsa-sha2-nistp384", EVP_sha384},
    {"ecdsa-sha2-nistp521", "ecdsa-sha2-nistp521", EVP_sha512},
    {"rsa-sha2-512", "ssh-rsa", EVP_sha512},
    {"rsa-sha2-256", "ssh-rsa", EVP_sha256},
    {"ssh-rsa", "ssh-rsa", EVP_sha1},
    {"ssh-dss", "ssh-dss", EVP_sha1},
};

// The ECDSA key types: the curve name in the blob and the library's.
struct Curve {
    const char* keyType;
    // This is the curve name written inside the blob, checked against the key type; the library
    // field is the group name passed to the library.
    const char* id;
    const char* library;
};
const Curve kCurves[] = {
    {"ecdsa-sha2-nistp256", "nistp256", "P-256"},
    {"ecdsa-sha2-nistp384", "nistp384", "P-384"},
    {"ecdsa-sha2-nistp521", "nistp521", "P-521"},
};

// This is a linear search of the table; an unknown name gives nullptr.
const Algorithm* FindAlgorithm(std::string_view name) {
    for (const auto& a : kAlgorithms)
        if (name == a.name) return &a;
    return nullptr;
}

TSSHBuffer Reader(std::string_view bytes) {
    TSSHBuffer b(int(bytes.size()) + 1);
    b.Append(bytes);
    return b;
}

// ECDSA's "mpint r, mpint s" as the library's DER signature (empty when malformed).
std::string EcdsaDer(std::string_view rs) {
    TSSHBuffer b = Reader(rs);
    BNPtr r = NewBN(), s = NewBN();
    // Both mpints must be read, nothing may follow them, and both must be positive.
    if (!b.GetMPInt2(r.get()) || !b.GetMPInt2(s.get()) || b.Length() != 0 || BN_is_negative(r.get()) ||
        BN_is_negative(s.get()) || BN_is_zero(r.get()) || BN_is_zero(s.get()))
        return {};
    std::unique_ptr<ECDSA_SIG, EcSigFree> sig(ECDSA_SIG_new());
    // ECDSA_SIG_set0 takes r and s only on success; the releases that follow stop the BNPtrs from
    // freeing them a second time.
    if (!sig || ECDSA_SIG_set0(sig.get(), r.get(), s.get()) != 1) return {};
    r.release();
    s.release();
    unsigned char* der = nullptr;
    const int len = i2d_ECDSA_SIG(sig.get(), &der);
    if (len <= 0) return {};
    // The DER bytes are copied out so the library's buffer can be freed before returning.
    std::string out(reinterpret_cast<const char*>(der), size_t(len));
    OPENSSL_free(der);
    return out;
}

}  // namespace

std::string_view TSSHHostKey::KeyTypeOf(std::string_view algorithm) {
    const Algorithm* a = FindAlgorithm(algorithm);
    // A name not in the table gives an empty view.
    return a ? a->keyType : "";
}

TSSHHostKey::TSSHHostKey(std::string_view blob) {
    const ESSHError bad("bad host key");
    TSSHBuffer b = Reader(blob);
    // The key type is read first because it decides which parser reads the rest.
    if (!b.GetString(type_)) throw bad;
    if (type_ == "ssh-dss") {
        dsa_ = std::make_unique<TSSHDSA>();
        // The DSA reader parses the whole blob again from its start, type name included, and
        // applies its own checks.
        dsa_->ReadPublicKey(blob);
        return;
    }
    if (type_ == "ssh-ed25519") {
        std::string pk;
        // An Ed25519 public key is exactly 32 raw bytes with nothing after it.
        if (!b.GetString(pk) || pk.size() != 32 || b.Length() != 0) throw bad;
        key_ = EVP_PKEY_new_raw_public_key_ex(nullptr, "ED25519", nullptr,
                                              reinterpret_cast<const unsigned char*>(pk.data()), pk.size());
    } else if (type_ == "ssh-rsa") {
        BNPtr e = NewBN(), n = NewBN();
        // The exponent must be odd and non-negative, and n must have at least kMinRSABits bits.
        if (!b.GetMPInt2(e.get()) || !b.GetMPInt2(n.get()) || b.Length() != 0 || BN_is_negative(e.get()) ||
            BN_is_negative(n.get()) || !BNIsOdd(e.get()) || BN_num_bits(n.get()) < kMinRSABits)
            throw bad;
        // This byte length is used by VerifyEvp to pad short signatures; a 2048-bit n gives 256.
        rsaBytes_ = BNByteLength(n.get());
        key_ = PublicKeyFromParams("RSA", {{OSSL_PKEY_PARAM_RSA_N, n.get()}, {OSSL_PKEY_PARAM_RSA_E, e.get()}});
    } else {
        const Curve* curve = nullptr;
        for (const auto& c : kCurves)
            if (type_ == c.keyType) curve = &c;
        if (!curve) throw ESSHError("unsupported host key type");
        std::string id, point;
        // The curve id must match the key type, and the point must begin with byte 0x04.
        if (!b.GetString(id) || id != curve->id || !b.GetString(point) || b.Length() != 0 || point.empty() ||
            point[0] != 0x04)
            throw bad;
        key_ = PublicKeyFromParams("EC", {}, curve->library, point);
    }
    // All three library-built keys end here; a refusal clears the error queue before raising "bad
    // host key".
    if (!key_) {
        ERR_clear_error();
        throw bad;
    }
}

TSSHHostKey::~TSSHHostKey() { EVP_PKEY_free(key_); }

bool TSSHHostKey::Verify(std::string_view algorithm, std::string_view signatureBlob, std::string_view data) const {
    const Algorithm* a = FindAlgorithm(algorithm);
    // The algorithm must sign with this key's type: "rsa-sha2-256" passes for an ssh-rsa key,
    // while "ssh-ed25519" fails for it.
    if (!a || type_ != a->keyType) return false;
    TSSHBuffer b = Reader(signatureBlob);
    std::string name, sig;
    // The name inside the blob must equal the negotiated algorithm exactly, and nothing may follow
    // the signature.
    if (!b.GetString(name) || name != algorithm || !b.GetString(sig) || b.Length() != 0) return false;
    // A DSA key checks the inner 40 bytes through its own object rather than through key_.
    if (dsa_) return dsa_->VerifyRaw(sig, data.data(), data.size());
    return VerifyEvp(algorithm, sig, data);
}

bool TSSHHostKey::VerifyEvp(std::string_view algorithm, std::string_view sig, std::string_view data) const {
    // This lookup succeeds because Verify, the only caller, has already found the algorithm.
    const Algorithm* a = FindAlgorithm(algorithm);
    std::string der;
    if (type_ == "ssh-ed25519") {
        if (sig.size() != 64) return false;
    } else if (type_ == "ssh-rsa") {
        // A signature may come without its leading zero bytes; it is never longer than n.
        if (sig.empty() || int(sig.size()) > rsaBytes_) return false;
        // With rsaBytes_ = 256 and a 255-byte signature, one zero byte is put in front.
        der.assign(size_t(rsaBytes_) - sig.size(), '\0');
        der.append(sig);
        sig = der;
    } else {
        // The two ECDSA mpints are turned into the DER form the library checks; an empty result
        // means malformed.
        der = EcdsaDer(sig);
        if (der.empty()) return false;
        sig = der;
    }
    std::unique_ptr<EVP_MD_CTX, MdCtxFree> md(EVP_MD_CTX_new());
    // No digest is passed for Ed25519, which the library then verifies over the whole message.
    if (!md || EVP_DigestVerifyInit(md.get(), nullptr, a->digest ? a->digest() : nullptr, nullptr, key_) != 1) {
        ERR_clear_error();
        throw ESSHError("signature verification could not start");
    }
    const bool ok = EVP_DigestVerify(md.get(), reinterpret_cast<const unsigned char*>(sig.data()), sig.size(),
                                     reinterpret_cast<const unsigned char*>(data.data()), data.size()) == 1;
    // A refused signature is a false result, not an error, so its queue entries are cleared.
    if (!ok) ERR_clear_error();
    return ok;
}

}  // namespace norva
