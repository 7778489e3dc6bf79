// 3des-cbc, the SSH-1 three-pass des3 and AES-CTR against the openssl tool, Python and FIPS 81.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "net/ssh/sshaes.h"
#include "net/ssh/sshdes.h"
#include "net/ssh/sshutil.h"
#include "net/sshcrypto/tools.h"

using namespace norva;
using namespace sshtest;

namespace {

std::string Apply(TSSHCipher& c, bool encrypt, std::string data) {
    if (encrypt) c.Encrypt(data.data(), data.data(), data.size());
    else c.Decrypt(data.data(), data.data(), data.size());
    return data;
}

// Encrypts plain with e and decrypts cipher with d in pieces of the lengths in split, as
// the packet layer feeds them; the two results, to compare with the whole texts.
std::pair<std::string, std::string> InPieces(TSSHCipher& e, TSSHCipher& d, const std::string& plain,
                                             const std::string& cipher, const std::vector<size_t>& split) {
    std::string enc, dec;
    size_t at = 0;
    for (size_t n : split) {
        enc += Apply(e, true, plain.substr(at, n));
        dec += Apply(d, false, cipher.substr(at, n));
        at += n;
    }
    return {enc, dec};
}

TEST(SSHDes3, MatchesOpensslEncInBothDirections) {
    ScratchDir dir;
    const std::string key = RandomString(24), iv = RandomString(8), plain = RandomString(8 * 37);
    dir.Write("plain", plain);
    const std::string cipher = RunTool("openssl enc -des-ede3-cbc -nopad -K " + Hex(key) + " -iv " + Hex(iv) +
                                   " -in " + dir.File("plain"));
    ASSERT_EQ(cipher.size(), plain.size()) << "openssl tool missing";

    TSSHDES3 enc, dec;
    EXPECT_EQ(enc.Name(), "3des-cbc");
    EXPECT_EQ(enc.BlockSize(), 8);
    EXPECT_EQ(enc.KeyBits(), 168);
    enc.SetKey(key.data());
    enc.SetIV(iv.data());
    dec.SetKey(key.data());
    dec.SetIV(iv.data());
    EXPECT_EQ(Apply(enc, true, plain), cipher);
    EXPECT_EQ(Apply(dec, false, cipher), plain);
}

TEST(SSHDes3, ChainCarriesAcrossCallsInBothDirections) {
    const std::string key = RandomString(24), iv = RandomString(8), plain = RandomString(8 * 20);
    TSSHDES3 whole;
    whole.SetKey(key.data());
    whole.SetIV(iv.data());
    const std::string cipher = Apply(whole, true, plain);

    // Pieces as the packet layer uses them: first block, then the rest; and three calls.
    const std::vector<std::vector<size_t>> splits = {{8, 152}, {16, 64, 80}, {8, 8, 144}};
    for (const auto& split : splits) {
        TSSHDES3 e, d;
        e.SetKey(key.data()); e.SetIV(iv.data());
        d.SetKey(key.data()); d.SetIV(iv.data());
        EXPECT_EQ(InPieces(e, d, plain, cipher, split), std::make_pair(cipher, plain));
    }
    // A null IV is the zero IV.
    TSSHDES3 a, b;
    const std::string zero(8, '\0');
    a.SetKey(key.data()); a.SetIV(nullptr);
    b.SetKey(key.data()); b.SetIV(zero.data());
    EXPECT_EQ(Apply(a, true, plain), Apply(b, true, plain));
    EXPECT_THROW(Apply(a, true, "odd"), ESSHError);
}

// With one key three times and zero IVs the construction reduces to single DES-CBC, so
// its first block is the FIPS 81 ECB example.
TEST(SSH1Des3, ReducesToSingleDesWithOneKey) {
    const std::string k = FromHex("0123456789abcdef");
    const std::string key = k + k + k;
    TSSH1DES3 c;
    EXPECT_EQ(c.Name(), "des3-cbc");
    EXPECT_EQ(c.KeyBits(), 16);
    c.SetKey(key.data());
    c.SetIV(nullptr);
    const std::string out = Apply(c, true, "Now is the time for all ");
    EXPECT_EQ(Hex(out.substr(0, 8)), "3fa40e8a984d4815");
    EXPECT_EQ(Hex(out), "3fa40e8a984d48150b2e73f88dc5856a70a30640cc76dd8b");
}

TEST(SSH1Des3, ThreePassesMatchPythonAndIgnoreTheIVArgument) {
    const std::string key = RandomString(24), plain = RandomString(8 * 9);
    // Each pass single DES-CBC from a zero IV: E(K1), D(K2), E(K3); TripleDES with a
    // key repeated three times is single DES.
    const std::string script =
        "import sys\n"
        "from cryptography.hazmat.primitives.ciphers import Cipher, algorithms, modes\n"
        "k=bytes.fromhex(sys.argv[1]); d=bytes.fromhex(sys.argv[2])\n"
        "def p(key,enc,x):\n"
        "  c=Cipher(algorithms.TripleDES(key*3),modes.CBC(bytes(8)))\n"
        "  o=c.encryptor() if enc else c.decryptor()\n"
        "  return o.update(x)+o.finalize()\n"
        "print(p(k[16:24],True,p(k[8:16],False,p(k[0:8],True,d))).hex())\n";
    ScratchDir dir;
    dir.Write("des.py", script);
    const std::string expect =
        Trim(RunTool(std::string(kPython) + " -W ignore " + dir.File("des.py") + " " + Hex(key) + " " + Hex(plain)));
    ASSERT_EQ(expect.size(), plain.size() * 2) << "python3 cryptography missing";

    TSSH1DES3 enc, dec;
    const std::string junkIv(8, '\x5a');
    enc.SetKey(key.data());
    enc.SetIV(junkIv.data());  // ignored: all three IVs are zero
    dec.SetKey(key.data());
    dec.SetIV(nullptr);
    // Two calls: each pass keeps its own chain.
    std::string cipher = Apply(enc, true, plain.substr(0, 24));
    cipher += Apply(enc, true, plain.substr(24));
    EXPECT_EQ(Hex(cipher), expect);
    std::string back = Apply(dec, false, cipher.substr(0, 8));
    back += Apply(dec, false, cipher.substr(8));
    EXPECT_EQ(back, plain);

    // Not plain EDE3 with an outer chain.
    TSSHDES3 outer;
    outer.SetKey(key.data());
    outer.SetIV(nullptr);
    EXPECT_NE(Apply(outer, true, plain), cipher);
}

}  // namespace

namespace {

// AES-CTR as the openssl tool computes it, for each key size, whole and in the pieces
// the packet layer uses (the counter runs on across calls; pieces need not be whole
// blocks).
TEST(SSHAesCtr, MatchesOpensslEncInPieces) {
    ScratchDir dir;
    for (int bits : {128, 192, 256}) {
        SCOPED_TRACE(bits);
        const std::string key = RandomString(size_t(bits / 8)), iv = RandomString(16), plain = RandomString(16 * 21);
        dir.Write("plain", plain);
        const std::string cipher = RunTool("openssl enc -aes-" + std::to_string(bits) + "-ctr -K " + Hex(key) +
                                           " -iv " + Hex(iv) + " -in " + dir.File("plain"));
        ASSERT_EQ(cipher.size(), plain.size()) << "openssl tool missing";
        for (const std::vector<size_t>& split : std::vector<std::vector<size_t>>{{336}, {16, 320}, {4, 12, 100, 220}}) {
            TSSHAESCTR e(bits), d(bits);
            EXPECT_EQ(e.Name(), "aes" + std::to_string(bits) + "-ctr");
            EXPECT_EQ(e.BlockSize(), 16);
            e.SetIV(iv.data()); e.SetKey(key.data());
            d.SetKey(key.data()); d.SetIV(iv.data());  // either order
            EXPECT_EQ(InPieces(e, d, plain, cipher, split), std::make_pair(cipher, plain));
        }
    }
    EXPECT_THROW(TSSHAESCTR(100), ESSHError);
}

}  // namespace
