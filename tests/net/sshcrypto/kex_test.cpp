// The key agreements of the newer exchanges and the host-key signature checks, with keys
// and signatures made by the library in the test.
#include <functional>

#include <gtest/gtest.h>

#include <openssl/core_names.h>
#include <openssl/ec.h>
#include <openssl/evp.h>

#include "net/ssh/sshagree.h"
#include "net/ssh/sshhostkey.h"
#include "net/ssh/sshutil.h"

using namespace norva;

namespace {

using Factory = std::function<std::unique_ptr<TSSHKeyAgreement>()>;

// Pairs a label for SCOPED_TRACE with a factory, so each use gets a fresh agreement object.
struct Named {
    const char* name;
    Factory make;
};
// The refusal test below takes factories from this table by index (0 x25519, 1 p256, 4 modp2048, 6
// group1). Reordering the entries changes which exchange those cases exercise.
const Named kAgreements[] = {
    {"x25519", [] { return NewX25519Agreement(); }},
    {"p256", [] { return NewECDHAgreement("P-256"); }},
    {"p384", [] { return NewECDHAgreement("P-384"); }},
    {"p521", [] { return NewECDHAgreement("P-521"); }},
    {"modp2048", [] { return NewModpAgreement("modp_2048"); }},
    {"modp4096", [] { return NewModpAgreement("modp_4096"); }},
    {"group1", [] { return NewGroup1Agreement(); }},
};

TEST(SSHKeyAgreement, BothSidesReachTheSameSecret) {
    for (const auto& a : kAgreements) {
        SCOPED_TRACE(a.name);
        // Two instances of the same exchange play the two sides. Each one agrees on the other's
        // public value, and the resulting BIGNUM secrets must be equal.
        auto ours = a.make(), theirs = a.make();
        EXPECT_NE(ours->ClientValue(), theirs->ClientValue());  // fresh keys each time
        BNPtr k1 = ours->Agree(theirs->ClientValue());
        BNPtr k2 = theirs->Agree(ours->ClientValue());
        EXPECT_EQ(BN_cmp(k1.get(), k2.get()), 0);
        // More than 64 bits rules out a degenerate secret such as 0 or 1 that both sides could
        // still agree on.
        EXPECT_GT(BN_num_bits(k1.get()), 64);
        // After Agree, ServerValue reports the peer value that was passed in.
        EXPECT_EQ(ours->ServerValue(), theirs->ClientValue());
    }
}

TEST(SSHKeyAgreement, InvalidServerValuesAreRefused) {
    // The lambda shadows the sshtest helper. It turns hex text into the body bytes of that
    // number's mpint encoding rather than producing hex.
    auto Hex = [](const char* h) {
        BNPtr v = BNFromHex(h);
        return MPIntBody(v.get());
    };
    // The group-14 prime of RFC 3526 (not the ffdhe2048 prime of RFC 7919).
    const std::string p14 =
        "FFFFFFFFFFFFFFFFC90FDAA22168C234C4C6628B80DC1CD129024E088A67CC74020BBEA63B139B22514A08798E3404DD"
        "EF9519B3CD3A431B302B0A6DF25F14374FE1356D6D51C245E485B576625E7EC6F44C42E9A637ED6B0BFF5CB6F406B7ED"
        "EE386BFB5A899FA5AE9F24117C4B1FE649286651ECE45B3DC2007CB8A163BF0598DA48361C55D39A69163FA8FD24CF5F"
        "83655D23DCA3AD961C62F356208552BB9ED529077096966D670C354E4ABC9804F1746C08CA18217C32905E462E36CE3B"
        "E39E772C180E86039B2783A2EC07A28FB5C55DF06F4C52C9DE2BCBF6955817183995497CEA956AE515D2261898FA0510"
        "15728E5A8AACAA68FFFFFFFFFFFFFFFF";
    // p - 1 is derived from the prime so the cases can cover 0 (the empty body), 1, p - 1 and p. A
    // value with its high bit set reads as a negative mpint.
    BNPtr pm1 = BNFromHex(p14);
    BN_sub_word(pm1.get(), 1);
    struct Case {
        const char* name;
        Factory make;
        std::string value;
    } cases[] = {
        {"x25519_low_order_point", kAgreements[0].make, std::string(32, '\0')},
        {"x25519_short", kAgreements[0].make, std::string(31, '\x09')},
        {"p256_not_on_curve", kAgreements[1].make, "\x04" + std::string(64, '\x01')},
        {"p256_compressed", kAgreements[1].make, "\x02" + std::string(32, '\x01')},
        {"p256_infinity", kAgreements[1].make, std::string(1, '\0')},
        {"modp_zero", kAgreements[4].make, ""},
        {"modp_one", kAgreements[4].make, Hex("1")},
        {"modp_p_minus_1", kAgreements[4].make, MPIntBody(pm1.get())},
        {"modp_p", kAgreements[4].make, Hex(p14.c_str())},
        {"modp_negative", kAgreements[4].make, "\x80\x01"},
        {"group1_one", kAgreements[6].make, Hex("1")},
    };
    // Every value must make Agree throw ESSHError with this exact message. If nothing is thrown,
    // ADD_FAILURE records the acceptance. Any other exception type escapes the catch and fails the
    // test.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto ours = c.make();
        try {
            ours->Agree(c.value);
            ADD_FAILURE() << "accepted";
        } catch (const ESSHError& e) {
            EXPECT_STREQ(e.what(), "Bad server pub key");
        }
    }
}

// Deleter so PkeyPtr releases the generated key with EVP_PKEY_free.
struct PkeyFree { void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); } };
using PkeyPtr = std::unique_ptr<EVP_PKEY, PkeyFree>;

// Returns the bytes TSSHBuffer::PutString writes for s, used to build blobs and signatures in wire
// form.
std::string Str(std::string_view s) {
    TSSHBuffer b;
    b.PutString(s);
    return std::string(b.View());
}
std::string MP(const BIGNUM* v) {
    TSSHBuffer b;
    b.PutMPInt2(v);
    return std::string(b.View());
}
// Two-call sizing: the first call with a null buffer only reports the length in n, and the second
// fills a string of that length.
std::string Param(EVP_PKEY* k, const char* name) {
    size_t n = 0;
    EVP_PKEY_get_octet_string_param(k, name, nullptr, 0, &n);
    std::string s(n, '\0');
    EVP_PKEY_get_octet_string_param(k, name, reinterpret_cast<unsigned char*>(s.data()), n, &n);
    return s;
}
// The returned BNPtr owns the BIGNUM the library allocated.
BNPtr BnParam(EVP_PKEY* k, const char* name) {
    BIGNUM* v = nullptr;
    EVP_PKEY_get_bn_param(k, name, &v);
    return BNPtr(v);
}

// A host key made by the library, its blob, and signatures in the wire form.
struct TestKey {
    // The SSH key type name. It also chooses the blob layout in Blob and whether Sign re-encodes
    // the signature.
    std::string type;
    PkeyPtr key;
    std::string Blob() const {
        if (type == "ssh-ed25519") {
            size_t n = 32;
            std::string pk(n, '\0');
            EVP_PKEY_get_raw_public_key(key.get(), reinterpret_cast<unsigned char*>(pk.data()), &n);
            return Str(type) + Str(pk);
        }
        if (type == "ssh-rsa")
            return Str(type) + MP(BnParam(key.get(), OSSL_PKEY_PARAM_RSA_E).get()) +
                   MP(BnParam(key.get(), OSSL_PKEY_PARAM_RSA_N).get());
        // For ECDSA, the curve identifier is the type after its first 11 characters, so
        // "ecdsa-sha2-nistp256" yields "nistp256". It is followed by the encoded public point.
        return Str(type) + Str(type.substr(11)) + Str(Param(key.get(), OSSL_PKEY_PARAM_ENCODED_PUBLIC_KEY));
    }
    // md is null for Ed25519, which signs the data itself. Two DigestSign calls first size the
    // signature and then write it, and the wire form wraps the algorithm name and signature as two
    // strings.
    std::string Sign(const char* algorithm, const EVP_MD* md, std::string_view data) const {
        EVP_MD_CTX* c = EVP_MD_CTX_new();
        size_t n = 0;
        EVP_DigestSignInit(c, nullptr, md, nullptr, key.get());
        const auto* d = reinterpret_cast<const unsigned char*>(data.data());
        EVP_DigestSign(c, nullptr, &n, d, data.size());
        std::string sig(n, '\0');
        EVP_DigestSign(c, reinterpret_cast<unsigned char*>(sig.data()), &n, d, data.size());
        EVP_MD_CTX_free(c);
        sig.resize(n);
        if (type.starts_with("ecdsa")) {
            const auto* p = reinterpret_cast<const unsigned char*>(sig.data());
            // OpenSSL returns ECDSA signatures as DER. The wire form here is instead r and s as
            // consecutive mpints inside the signature string.
            ECDSA_SIG* es = d2i_ECDSA_SIG(nullptr, &p, long(sig.size()));
            sig = MP(ECDSA_SIG_get0_r(es)) + MP(ECDSA_SIG_get0_s(es));
            ECDSA_SIG_free(es);
        }
        return Str(algorithm) + Str(sig);
    }
};

TEST(SSHHostKey, EachAlgorithmVerifiesItsOwnSignaturesOnly) {
    const TestKey ed{"ssh-ed25519", PkeyPtr(EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519"))};
    const TestKey p256{"ecdsa-sha2-nistp256", PkeyPtr(EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256"))};
    const TestKey p384{"ecdsa-sha2-nistp384", PkeyPtr(EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-384"))};
    const TestKey p521{"ecdsa-sha2-nistp521", PkeyPtr(EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-521"))};
    const TestKey rsa{"ssh-rsa", PkeyPtr(EVP_PKEY_Q_keygen(nullptr, nullptr, "RSA", size_t(2048)))};
    const std::string h = "exchange hash H";
    // algorithm is what was negotiated and is passed to Verify. The name inside the signature may
    // differ from it, which several invalid cases rely on.
    struct Case {
        const char* name;
        const TestKey& key;
        std::string algorithm;  // negotiated
        std::string signature;
        bool valid;
    } cases[] = {
        {"ed25519", ed, "ssh-ed25519", ed.Sign("ssh-ed25519", nullptr, h), true},
        {"p256", p256, "ecdsa-sha2-nistp256", p256.Sign("ecdsa-sha2-nistp256", EVP_sha256(), h), true},
        {"p384", p384, "ecdsa-sha2-nistp384", p384.Sign("ecdsa-sha2-nistp384", EVP_sha384(), h), true},
        {"p521", p521, "ecdsa-sha2-nistp521", p521.Sign("ecdsa-sha2-nistp521", EVP_sha512(), h), true},
        {"rsa_sha512", rsa, "rsa-sha2-512", rsa.Sign("rsa-sha2-512", EVP_sha512(), h), true},
        {"rsa_sha256", rsa, "rsa-sha2-256", rsa.Sign("rsa-sha2-256", EVP_sha256(), h), true},
        {"rsa_sha1", rsa, "ssh-rsa", rsa.Sign("ssh-rsa", EVP_sha1(), h), true},
        {"other_data", ed, "ssh-ed25519", ed.Sign("ssh-ed25519", nullptr, h + "!"), false},
        {"p256_signed_with_sha1", p256, "ecdsa-sha2-nistp256", p256.Sign("ecdsa-sha2-nistp256", EVP_sha1(), h), false},
        // A SHA-1 signature where SHA-512 was agreed, under either name.
        {"sha1_named_as_sha512", rsa, "rsa-sha2-512", rsa.Sign("rsa-sha2-512", EVP_sha1(), h), false},
        {"name_differs_from_agreed", rsa, "rsa-sha2-512", rsa.Sign("ssh-rsa", EVP_sha1(), h), false},
        {"algorithm_of_another_key_type", ed, "ecdsa-sha2-nistp256", ed.Sign("ecdsa-sha2-nistp256", nullptr, h), false},
        {"bytes_behind_the_signature", ed, "ssh-ed25519", ed.Sign("ssh-ed25519", nullptr, h) + "x", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const TSSHHostKey key(c.key.Blob());
        // Type comes from the blob, so an RSA key reports ssh-rsa even when rsa-sha2-512 is the
        // negotiated algorithm.
        EXPECT_EQ(key.Type(), c.key.type);
        EXPECT_EQ(key.Verify(c.algorithm, c.signature, h), c.valid);
        if (c.valid) {
            std::string flipped = c.signature;
            // Flipping the last byte alters the signature bytes themselves, so each valid case
            // also proves the check depends on them.
            flipped.back() ^= 1;
            EXPECT_FALSE(key.Verify(c.algorithm, flipped, h));
        }
    }
}

TEST(SSHHostKey, MalformedAndWeakKeysAreRefused) {
    const TestKey p256{"ecdsa-sha2-nistp256", PkeyPtr(EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256"))};
    const TestKey small{"ssh-rsa", PkeyPtr(EVP_PKEY_Q_keygen(nullptr, nullptr, "RSA", size_t(768)))};
    // A valid P-256 point, so the curve-mismatch case fails on the name and not on the point.
    const std::string point = Param(p256.key.get(), OSSL_PKEY_PARAM_ENCODED_PUBLIC_KEY);
    struct Case {
        const char* name;
        std::string blob;
        const char* error;
    } cases[] = {
        {"trailing_byte", p256.Blob() + "x", "bad host key"},
        {"curve_name_differs", Str("ecdsa-sha2-nistp256") + Str("nistp384") + Str(point), "bad host key"},
        {"point_not_on_curve", Str("ecdsa-sha2-nistp256") + Str("nistp256") + Str("\x04" + std::string(64, 1)),
         "bad host key"},
        {"ed25519_short", Str("ssh-ed25519") + Str(std::string(31, 'k')), "bad host key"},
        {"rsa_768_bits", small.Blob(), "bad host key"},
        {"unknown_type", Str("ssh-foo") + Str("x"), "unsupported host key type"},
        {"empty", "", "bad host key"},
    };
    // The constructor must throw with the exact message. "unsupported host key type" is kept
    // separate from "bad host key" for malformed or weak keys.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            TSSHHostKey key(c.blob);
            ADD_FAILURE() << "accepted";
        } catch (const ESSHError& e) {
            EXPECT_STREQ(e.what(), c.error);
        }
    }
}

}  // namespace
