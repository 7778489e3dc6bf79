// RSA wrapping, Diffie-Hellman and ssh-dss verification against keys and signatures made
// by the openssl tool and Python.
#include <functional>

#include <gtest/gtest.h>

#include <openssl/core_names.h>
#include <openssl/dsa.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include "net/ssh/sshdh.h"
#include "net/ssh/sshdsa.h"
#include "net/ssh/sshhash.h"
#include "net/ssh/sshrsa.h"
#include "net/ssh/sshutil.h"
#include "net/sshcrypto/tools.h"

using namespace norva;
using namespace sshtest;

namespace {

// Reads a PEM private key and pulls out one named big-number parameter. It returns null when the
// file can't be opened, the key can't be parsed or the parameter is absent; the result is owned by
// the returned BNPtr.
BNPtr KeyParam(const std::string& pemFile, const char* name) {
    FILE* f = fopen(pemFile.c_str(), "r");
    if (!f) return nullptr;
    EVP_PKEY* key = PEM_read_PrivateKey(f, nullptr, nullptr, nullptr);
    fclose(f);
    BIGNUM* v = nullptr;
    if (key) EVP_PKEY_get_bn_param(key, name, &v);
    EVP_PKEY_free(key);
    return BNPtr(v);
}

// Keys are made once for the group: generation is the slow part.
class SSHRsa : public ::testing::Test {
protected:
    // Makes three keys with the openssl tool, with stderr discarded: 1024 and 768 bits with the
    // default exponent, and 768 bits with e = 3. If the tool is absent the files don't exist, so
    // Load returns false and each test fails at its ASSERT.
    static void SetUpTestSuite() {
        dir_ = new ScratchDir;
        RunTool("openssl genpkey -algorithm RSA -pkeyopt rsa_keygen_bits:1024 -out " + dir_->File("k1024.pem") + " 2>/dev/null");
        RunTool("openssl genpkey -algorithm RSA -pkeyopt rsa_keygen_bits:768 -out " + dir_->File("k768.pem") + " 2>/dev/null");
        RunTool("openssl genpkey -algorithm RSA -pkeyopt rsa_keygen_bits:768 -pkeyopt rsa_keygen_pubexp:3 -out " +
            dir_->File("k3.pem") + " 2>/dev/null");
    }
    static void TearDownTestSuite() { delete dir_; }

    // Copies only the public n and e from the PEM file into rsa; the private parts stay in the
    // file for Decrypt.
    static bool Load(TSSHRSA& rsa, const std::string& name) {
        BNPtr n = KeyParam(dir_->File(name), OSSL_PKEY_PARAM_RSA_N), e = KeyParam(dir_->File(name), OSSL_PKEY_PARAM_RSA_E);
        if (!n || !e) return false;
        rsa.SetPublicKey(n.get(), e.get());
        return true;
    }
    // BNToBytes drops leading zero bytes, so the ciphertext is left-padded to the full modulus
    // length that pkeyutl expects: 128 bytes for 1024 bits, 96 for 768. The tool strips PKCS#1
    // v1.5 padding, and the plaintext comes back as its standard output.
    static std::string Decrypt(const std::string& name, const BIGNUM* c, size_t modulusBytes) {
        std::string bytes = BNToBytes(c);
        bytes.insert(0, modulusBytes - bytes.size(), '\0');
        dir_->Write("ct", bytes);
        return RunTool("openssl pkeyutl -decrypt -pkeyopt rsa_padding_mode:pkcs1 -inkey " + dir_->File(name) + " -in " +
                   dir_->File("ct"));
    }
    // Shared by every test in the suite; created in SetUpTestSuite and removed with its keys in
    // TearDownTestSuite.
    static ScratchDir* dir_;
};
ScratchDir* SSHRsa::dir_ = nullptr;

TEST_F(SSHRsa, EncryptionDecryptsWithTheOpensslToolAndIsRandomised) {
    TSSHRSA rsa;
    ASSERT_TRUE(Load(rsa, "k1024.pem")) << "openssl tool missing";
    const std::string value = RandomString(32);
    BNPtr v = BNFromBytes(value);
    BNPtr c1 = rsa.PublicEncrypt(v.get()), c2 = rsa.PublicEncrypt(v.get());
    // PKCS#1 v1.5 padding carries random bytes, so two encryptions of one value must differ.
    EXPECT_NE(BN_cmp(c1.get(), c2.get()), 0);
    EXPECT_EQ(Hex(Decrypt("k1024.pem", c1.get(), 128)), Hex(BNToBytes(v.get())));
    EXPECT_EQ(Hex(Decrypt("k1024.pem", c2.get(), 128)), Hex(BNToBytes(v.get())));
}

TEST_F(SSHRsa, DoubleWrapSmallerModulusFirst) {
    TSSHRSA small, large;
    ASSERT_TRUE(Load(small, "k768.pem") && Load(large, "k1024.pem"));
    BNPtr v = BNFromBytes(RandomString(32));
    // The inner ciphertext is at most 96 bytes, which fits under the 1024-bit key's limit of 128 -
    // 11 = 117 bytes of PKCS#1 v1.5 payload.
    BNPtr inner = small.PublicEncrypt(v.get());
    BNPtr outer = large.PublicEncrypt(inner.get());
    // Undo in reverse: the outer layer gives the inner ciphertext's bytes.
    const std::string innerBytes = Decrypt("k1024.pem", outer.get(), 128);
    EXPECT_EQ(Hex(innerBytes), Hex(BNToBytes(inner.get())));
    BNPtr innerBn = BNFromBytes(innerBytes);
    EXPECT_EQ(Hex(Decrypt("k768.pem", innerBn.get(), 96)), Hex(BNToBytes(v.get())));
    // The other way round the value no longer fits under PKCS#1 padding.
    BNPtr big = large.PublicEncrypt(v.get());
    // big is up to 128 bytes, more than the 96 - 11 = 85 bytes a 768-bit key can carry, so
    // PublicEncrypt must throw ESSHError with this message.
    try {
        small.PublicEncrypt(big.get());
        ADD_FAILURE() << "a value longer than the modulus allows was encrypted";
    } catch (const ESSHError& e) {
        EXPECT_STREQ(e.what(), "rsa encrypt failed");
    }
}

TEST_F(SSHRsa, ExponentChecks) {
    TSSHRSA ref;
    ASSERT_TRUE(Load(ref, "k3.pem"));
    BNPtr v = BNFromBytes("session key");
    // e = 3 from a real key works end to end.
    EXPECT_EQ(Decrypt("k3.pem", ref.PublicEncrypt(v.get()).get(), 96), "session key");
    struct Case { unsigned long e; bool ok; };
    // Each case reuses ref's modulus, so only the exponent varies. 0, 1 and 2 are rejected, and so
    // is 4; 3 and 65537 are accepted. Only acceptance is checked here, not decryption.
    for (const Case c : {Case{0, false}, {1, false}, {2, false}, {4, false}, {3, true}, {65537, true}}) {
        BNPtr e = NewBN();
        BN_set_word(e.get(), c.e);
        TSSHRSA rsa;
        rsa.SetPublicKey(ref.N(), e.get());
        if (c.ok) {
            EXPECT_NO_THROW(rsa.PublicEncrypt(v.get())) << c.e;
        } else {
            try {
                rsa.PublicEncrypt(v.get());
                ADD_FAILURE() << "e = " << c.e << " accepted";
            } catch (const ESSHError& err) {
                EXPECT_STREQ(err.what(), "exponent too small or not odd");
            }
        }
    }
}

TEST_F(SSHRsa, ReadsTheSsh1KeyLayout) {
    TSSHRSA ref;
    ASSERT_TRUE(Load(ref, "k768.pem"));
    TSSHBuffer b;
    // SSH-1 layout: a 32-bit bit count, then e, then n, each as an SSH-1 mpint, with e before n.
    b.PutUInt32(768);
    b.PutMPInt1(ref.E());
    b.PutMPInt1(ref.N());
    TSSHRSA rsa;
    rsa.ReadPublicKey(b);
    EXPECT_EQ(BN_cmp(rsa.N(), ref.N()), 0);
    EXPECT_EQ(BN_cmp(rsa.E(), ref.E()), 0);
    // The reader must consume the whole buffer.
    EXPECT_EQ(b.Length(), 0);
    // n is left out, so reading runs past the end and must throw.
    TSSHBuffer shortKey;
    shortKey.PutUInt32(768);
    shortKey.PutMPInt1(ref.E());
    EXPECT_THROW(rsa.ReadPublicKey(shortKey), ESSHError);
}

// Sets only bit k, giving 2^k.
BNPtr Pow2(int k) {
    BNPtr v = NewBN();
    BN_set_bit(v.get(), k);
    return v;
}

TEST(SSHDH, GroupIsTheRfc2409Prime) {
    TSSHDH dh;
    // The default group must be the 1024-bit prime of RFC 2409 with generator 2.
    BNPtr ref(BN_get_rfc2409_prime_1024(nullptr));
    EXPECT_EQ(BN_cmp(dh.P(), ref.get()), 0);
    EXPECT_TRUE(BN_is_word(dh.G(), 2));
}

TEST(SSHDH, PublicValueRange) {
    TSSHDH dh;
    const BIGNUM* p = dh.P();
    // Builds p + d, or p - |d| for negative d.
    auto offset = [&](long d) {
        BNPtr v(BN_dup(p));
        if (d < 0) BN_sub_word(v.get(), static_cast<BN_ULONG>(-d));
        else BN_add_word(v.get(), static_cast<BN_ULONG>(d));
        return v;
    };
    auto word = [](unsigned long w) { BNPtr v = NewBN(); BN_set_word(v.get(), w); return v; };
    BNPtr neg = word(12345);
    BN_set_negative(neg.get(), 1);
    struct Case { const char* name; BNPtr v; bool valid; };
    // Per this table, 3 and p-2 are accepted. 0, 1, 2, p-1, p, p+1, 2^500 and a negative value are
    // rejected.
    Case cases[] = {
        {"0", word(0), false},        {"1", word(1), false},        {"2", word(2), false},
        {"2^500", Pow2(500), false},  {"3", word(3), true},         {"negative", std::move(neg), false},
        {"p", offset(0), false},      {"p+1", offset(1), false},    {"p-1", offset(-1), false},
        {"p-2", offset(-2), true},
    };
    for (auto& c : cases) {
        EXPECT_EQ(dh.IsValidPublic(c.v.get()), c.valid) << c.name;
        // Each round gives dh its own key before ComputeSecret, so the only thing left to refuse
        // is the peer value.
        dh.GenerateKey(320);
        if (!c.valid) {
            try {
                dh.ComputeSecret(c.v.get());
                ADD_FAILURE() << c.name << " accepted as peer value";
            } catch (const EDHError&) {
                ADD_FAILURE() << c.name << ": wrong class";
            } catch (const ESSHError& e) {
                EXPECT_STREQ(e.what(), "Bad server pub key") << c.name;
            }
        }
    }
}

TEST(SSHDH, TwoSidesAgreeAndAFixedExponentMatchesPython) {
    TSSHDH a, b;
    a.GenerateKey(320);
    b.GenerateKey(320);
    EXPECT_TRUE(a.IsValidPublic(a.PublicKey()));
    // The public value is reduced mod p, so it never exceeds the 1024-bit modulus.
    EXPECT_LE(BN_num_bits(a.PublicKey()), 1024);
    EXPECT_NE(BN_cmp(a.PublicKey(), b.PublicKey()), 0);
    BNPtr ka = a.ComputeSecret(b.PublicKey()), kb = b.ComputeSecret(a.PublicKey());
    EXPECT_EQ(BN_cmp(ka.get(), kb.get()), 0);

    // x is 80 random bytes (640 bits) and is set as a's private key. The script prints 2^x mod p
    // (the public value) and f^x mod p, where f is b's public value, as two hex words. These are
    // compared as text with a's values.
    BNPtr x = BNFromBytes(RandomString(80));
    a.SetPrivateKey(x.get());
    const std::string script =
        "import sys\n"
        "p=int(sys.argv[1],16); x=int(sys.argv[2],16); f=int(sys.argv[3],16)\n"
        "print('%x %x' % (pow(2,x,p), pow(f,x,p)))\n";
    ScratchDir dir;
    dir.Write("dh.py", script);
    const std::string expect = Trim(RunTool(std::string(kPython) + " " + dir.File("dh.py") + " " + BNToHex(a.P()) + " " +
                                        BNToHex(x.get()) + " " + BNToHex(b.PublicKey())));
    // Empty output means python3 is absent or the script failed.
    ASSERT_FALSE(expect.empty()) << "python3 missing";
    BNPtr k = a.ComputeSecret(b.PublicKey());
    EXPECT_EQ(BNToHex(a.PublicKey()) + " " + BNToHex(k.get()), expect);
}

TEST(SSHDH, GroupErrorsAreCaughtAsSshErrors) {
    TSSHDH dh;
    dh.SetGroup("2", "FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF61");  // 256 bits
    // The cases run in order: first the 256-bit group is too small for a key, then two SetGroup
    // calls fail to parse, one of them with an empty generator.
    struct Case { std::function<void()> run; const char* text; };
    const Case cases[] = {
        {[&] { dh.GenerateKey(320); }, "group too small"},
        {[&] { dh.SetGroup("2", "not hex"); }, "hex2bn failed!"},
        {[&] { dh.SetGroup("", "17"); }, "hex2bn failed!"},
    };
    for (const auto& c : cases) {
        try {
            c.run();
            ADD_FAILURE() << c.text << " not raised";
        } catch (const ESSHError& e) {  // the socket's one handler sees these too
            // Each error must be an EDHError that is still catchable through the ESSHError base.
            EXPECT_NE(dynamic_cast<const EDHError*>(&e), nullptr);
            EXPECT_STREQ(e.what(), c.text);
        }
    }
}

// A DSA-1024/160 key made by the openssl tool; signatures over H made by `openssl dgst
// -sha1 -sign`, which signs SHA-1(H), as ssh-dss does.
class SSHDsa : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir_ = new ScratchDir;
        RunTool("openssl genpkey -genparam -algorithm DSA -pkeyopt dsa_paramgen_bits:1024 -pkeyopt dsa_paramgen_q_bits:160 -out " +
            dir_->File("params.pem") + " 2>/dev/null && openssl genpkey -paramfile " + dir_->File("params.pem") +
            " -out " + dir_->File("dsa.pem"));
    }
    static void TearDownTestSuite() { delete dir_; }

    // Builds an ssh-dss public key blob: the name string, then p, q, g and y as SSH-2 mpints. It
    // returns empty if any parameter can't be read, which the tests report as a missing tool.
    static std::string KeyBlob() {
        const std::string f = dir_->File("dsa.pem");
        TSSHBuffer b;
        b.PutString("ssh-dss");
        for (const char* n : {OSSL_PKEY_PARAM_FFC_P, OSSL_PKEY_PARAM_FFC_Q, OSSL_PKEY_PARAM_FFC_G, OSSL_PKEY_PARAM_PUB_KEY}) {
            BNPtr v = KeyParam(f, n);
            if (!v) return {};
            b.PutMPInt2(v.get());
        }
        return std::string(b.View());
    }
    // r || s of the tool's DER signature over data.
    static std::string Sign(const std::string& data) {
        // The tool hashes the file with SHA-1 and signs the digest, writing a DER structure
        // holding r and s.
        dir_->Write("h.bin", data);
        const std::string der = RunTool("openssl dgst -sha1 -sign " + dir_->File("dsa.pem") + " " + dir_->File("h.bin"));
        const auto* p = reinterpret_cast<const unsigned char*>(der.data());
        DSA_SIG* sig = d2i_DSA_SIG(nullptr, &p, long(der.size()));
        if (!sig) return {};
        const BIGNUM *r, *s;
        DSA_SIG_get0(sig, &r, &s);
        // r and s are each padded to 20 bytes (the 160-bit q), giving the 40-byte r||s that
        // ssh-dss carries. Sign returns empty if the DER can't be parsed.
        std::string rs(40, '\0');
        BN_bn2binpad(r, reinterpret_cast<unsigned char*>(rs.data()), 20);
        BN_bn2binpad(s, reinterpret_cast<unsigned char*>(rs.data()) + 20, 20);
        DSA_SIG_free(sig);
        return rs;
    }
    // A signature blob: the algorithm name string followed by r||s as a string.
    static std::string SigBlob(std::string_view name, std::string_view rs) {
        TSSHBuffer b;
        b.PutString(name);
        b.PutString(rs);
        return std::string(b.View());
    }
    static ScratchDir* dir_;
};
ScratchDir* SSHDsa::dir_ = nullptr;

TEST_F(SSHDsa, VerifiesToolSignaturesAndRefusesAlteredOnes) {
    const std::string blob = KeyBlob();
    ASSERT_FALSE(blob.empty()) << "openssl tool missing";
    TSSHDSA dsa;
    dsa.ReadPublicKey(blob);
    const std::string h = RandomString(20);
    const std::string rs = Sign(h);
    ASSERT_EQ(rs.size(), 40u);
    EXPECT_TRUE(dsa.Verify(SigBlob("ssh-dss", rs), h.data(), h.size()));

    BNPtr q = KeyParam(dir_->File("dsa.pem"), OSSL_PKEY_PARAM_FFC_Q);
    // rq is q's 20 bytes followed by the real s. r must lie below q, so r = q must fail.
    std::string rq(40, '\0');
    BN_bn2binpad(q.get(), reinterpret_cast<unsigned char*>(rq.data()), 20);
    rq.replace(20, 20, rs.substr(20));
    std::string flipped = rs;
    // Flips one bit inside r, which occupies the first 20 bytes.
    flipped[5] ^= 0x10;
    std::string otherH = h;
    otherH[0] ^= 1;
    // The tool signed SHA-1(H). Passing SHA-1(H) as data makes Verify check a double hash, so this
    // case failing shows Verify hashes its input exactly once.
    const std::string hashedTwice = TSSHSHA1::Digest(h);
    struct Case { const char* name; std::string sig; std::string data; };
    const Case bad[] = {
        {"flipped bit", SigBlob("ssh-dss", flipped), h},
        {"other data", SigBlob("ssh-dss", rs), otherH},
        {"over SHA-1(H)", SigBlob("ssh-dss", rs), hashedTwice},
        {"r = q", SigBlob("ssh-dss", rq), h},
        {"short r||s", SigBlob("ssh-dss", rs.substr(0, 39)), h},
        {"long r||s", SigBlob("ssh-dss", rs + "x"), h},
        {"wrong name", SigBlob("ssh-rsa", rs), h},
        {"trailing bytes", SigBlob("ssh-dss", rs) + "x", h},
        {"truncated blob", SigBlob("ssh-dss", rs).substr(0, 30), h},
        {"zero r,s", SigBlob("ssh-dss", std::string(40, '\0')), h},
    };
    // Each bad case must return false rather than throw; an exception would fail the test.
    for (const auto& c : bad) EXPECT_FALSE(dsa.Verify(c.sig, c.data.data(), c.data.size())) << c.name;
    TSSHDSA empty;
    // An object with no key read must also return false.
    EXPECT_FALSE(empty.Verify(SigBlob("ssh-dss", rs), h.data(), h.size()));
}

TEST_F(SSHDsa, MalformedKeyBlobsRaise) {
    const std::string blob = KeyBlob();
    ASSERT_FALSE(blob.empty());
    TSSHBuffer rsaName;
    rsaName.PutString("ssh-rsa");
    // substr(11) skips the name field, a 4-byte length plus the 7 characters of ssh-dss, and keeps
    // the four mpints under the name ssh-rsa.
    rsaName.Append(blob.substr(11));
    TSSHBuffer negative;
    negative.PutString("ssh-dss");
    negative.PutString(std::string("\x80", 1));  // mpint -128 as p
    // Skips the name (11 bytes) and p's field, a 4-byte length plus 129 bytes. A 1024-bit p has
    // its top bit set, so its mpint takes a leading zero byte. q, g and y are kept after the
    // negative p.
    negative.Append(blob.substr(11 + 4 + 129));
    // Empty, one byte short, one byte extra, wrong name and negative p. Unlike Verify,
    // ReadPublicKey must throw ESSHError for each; the failure message shows the first 16 bytes in
    // hex.
    const std::string cases[] = {"", blob.substr(0, blob.size() - 1), blob + "x", std::string(rsaName.View()),
                                 std::string(negative.View())};
    for (const auto& c : cases) {
        TSSHDSA dsa;
        EXPECT_THROW(dsa.ReadPublicKey(c), ESSHError) << Hex(c.substr(0, 16));
    }
}

}  // namespace
