// Digests and the packet HMACs against published vectors, the openssl tool and Python's hmac.
#include <gtest/gtest.h>

#include <memory>


#include "net/ssh/sshhash.h"
#include "net/ssh/sshmac.h"
#include "net/sshcrypto/tools.h"

using namespace norva;
using namespace sshtest;

namespace {

// Each case holds an input and its expected SHA-1 and MD5 as hex text, compared directly with
// Hex() of the computed digest, so Hex must produce exactly this form.
struct DigestCase { const char* input; const char* sha1; const char* md5; };

// The empty input is included, so Digest must handle a zero-length message as well as the
// one-block and two-block inputs.
TEST(SSHDigest, PublishedVectors) {
    const DigestCase cases[] = {
        {"", "da39a3ee5e6b4b0d3255bfef95601890afd80709", "d41d8cd98f00b204e9800998ecf8427e"},
        {"abc", "a9993e364706816aba3e25717850c26c9cd0d89d", "900150983cd24fb0d6963f7d28e17f72"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "84983e441c3bd26ebaae4aa1f95129e5e54670f1", "8215ef0796a20bcaaae116d3876c664a"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Hex(TSSHSHA1::Digest(c.input)), c.sha1) << c.input;
        EXPECT_EQ(Hex(TSSHMD5::Digest(c.input)), c.md5) << c.input;
    }
}

TEST(SSHDigest, MatchesOpensslToolOnLargeInputAndIsReusable) {
    ScratchDir dir;
    const std::string data = RandomString(300000);
    dir.Write("in.bin", data);
    // With -r, openssl prints the hex digest first and the file name after it, so the first 40
    // characters (SHA-1) or 32 (MD5) are the digest alone. If the tool is missing the output is
    // empty, substr leaves it empty, and the assert below stops the test.
    const std::string sha1 = RunTool("openssl dgst -sha1 -r " + dir.File("in.bin")).substr(0, 40);
    const std::string md5 = RunTool("openssl dgst -md5 -r " + dir.File("in.bin")).substr(0, 32);
    ASSERT_EQ(sha1.size(), 40u) << "openssl tool missing";

    TSSHSHA1 h;
    // Fed in uneven pieces, twice: Final starts afresh.
    for (int round = 0; round < 2; ++round) {
        // Piece sizes grow as 1, 4, 13, 40, 121, and so on. After eleven pieces, 132854 bytes have
        // been fed, so the twelfth step of 265720 is clamped by min to the remaining 167146.
        // Pieces therefore cross the 64-byte block boundaries at many offsets.
        for (size_t at = 0, step = 1; at < data.size(); at += step, step = step * 3 + 1)
            h.Update(data.data() + at, std::min(step, data.size() - at));
        EXPECT_EQ(Hex(h.Final()), sha1);
    }
    EXPECT_EQ(Hex(TSSHMD5::Digest(data)), md5);
}

TEST(SSHDigest, AssignCarriesTheRunningState) {
    TSSHSHA1 a, b;
    a.Update("The quick brown ");
    // Assign copies the running state of a after "The quick brown ". Both then add "fox"
    // separately. If the two objects shared state, b would have absorbed "fox" twice and its
    // digest would differ.
    b.Assign(a);
    a.Update("fox");
    b.Update("fox");
    const std::string whole = TSSHSHA1::Digest("The quick brown fox");
    EXPECT_EQ(a.Final(), whole);
    EXPECT_EQ(b.Final(), whole);
}

// Sizes the buffer to MacLength() and lets Compute write the raw MAC over seq and data into it.
std::string Mac(TSSH2MAC& mac, uint32_t seq, std::string_view data) {
    std::string out(size_t(mac.MacLength()), '\0');
    mac.Compute(data.data(), data.size(), seq, reinterpret_cast<uint8_t*>(out.data()));
    return out;
}

// RFC 2202 cases whose message starts with four bytes that play the sequence number.
TEST(SSHMac, Rfc2202Vectors) {
    struct Case { std::string key, data; const char* mac; };
    const Case cases[] = {
        {std::string(20, '\x0b'), "Hi There", "b617318655057264e28bc0b6fb378c8ef146be00"},
        {std::string(20, '\xaa'), std::string(50, '\xdd'), "125d7342b9ac11cd91a39af48aa17b4f63f175d3"},
    };
    for (const auto& c : cases) {
        TSSH2MACSHA1 mac;
        mac.SetKey(c.key.data());
        const auto* d = reinterpret_cast<const uint8_t*>(c.data.data());
        // Builds the sequence number big-endian from the first four message bytes, for example "Hi
        // T" in the first case. Sending that number plus the remaining bytes must give the same
        // HMAC as the whole message, because the MAC input is the 4-byte sequence number followed
        // by the data.
        const uint32_t seq = (uint32_t(d[0]) << 24) | (d[1] << 16) | (d[2] << 8) | d[3];
        EXPECT_EQ(Hex(Mac(mac, seq, c.data.substr(4))), c.mac);
    }
    TSSH2MACSHA1 mac;
    EXPECT_EQ(mac.Name(), "hmac-sha1");
    EXPECT_EQ(mac.MacLength(), 20);
}

// Every HMAC we speak, over the sequence number and the bytes, keyed with its first
// MacLength() key bytes, as Python's hmac computes it.
TEST(SSHMac, SequenceFormMatchesPythonHmac) {
    // The MAC is owned through the TSSH2MAC base pointer, so the SHA-1 class and the generic
    // TSSH2HMAC instances can run through one loop.
    struct Case {
        std::unique_ptr<TSSH2MAC> mac;
        const char* hash;
        const char* name;
    };
    Case cases[3] = {{std::make_unique<TSSH2MACSHA1>(), "sha1", "hmac-sha1"},
                     {std::make_unique<TSSH2HMAC>("SHA256", "hmac-sha2-256"), "sha256", "hmac-sha2-256"},
                     {std::make_unique<TSSH2HMAC>("SHA512", "hmac-sha2-512"), "sha512", "hmac-sha2-512"}};
    // The script cuts the key to the hash's digest size and prints one hex MAC per line for
    // sequence numbers 0, 1 and 0xffffffff. The newline-joined string at the comparison below must
    // match that output exactly.
    const std::string script =
        "import hmac,hashlib,sys\n"
        "h=getattr(hashlib,sys.argv[1]); n=h().digest_size\n"
        "k=bytes.fromhex(sys.argv[2])[:n]; d=bytes.fromhex(sys.argv[3])\n"
        "for s in (0,1,0xffffffff): print(hmac.new(k,s.to_bytes(4,'big')+d,h).hexdigest())\n";
    ScratchDir dir;
    dir.Write("mac.py", script);
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        TSSH2MAC& mac = *c.mac;
        EXPECT_EQ(mac.Name(), c.name);
        const std::string key = RandomString(80);  // only the first MacLength() bytes key the MAC
        const std::string data = RandomString(77);
        mac.SetKey(key.data());
        const std::string expect = RunTool(std::string(kPython) + " " + dir.File("mac.py") + " " + c.hash + " " +
                                           Hex(key) + " " + Hex(data));
        ASSERT_FALSE(expect.empty()) << "python3 missing";
        // 0xffffffff checks the top of the 32-bit range, where all four sequence bytes are set.
        EXPECT_EQ(Hex(Mac(mac, 0, data)) + "\n" + Hex(Mac(mac, 1, data)) + "\n" + Hex(Mac(mac, 0xffffffff, data)) +
                      "\n",
                  expect);
        // Only the sequence number differs here, so this proves it actually enters the MAC.
        EXPECT_NE(Mac(mac, 0, data), Mac(mac, 1, data));
    }
}

TEST(SSHMac, CheckMacFindsAnyFlippedByte) {
    TSSH2MACSHA1 mac;
    const std::string key(20, 'k');
    mac.SetKey(key.data());
    // 32 data bytes are followed by 20 zero bytes that leave room for the SHA-1 MAC. The loop
    // below flips those bytes too, so CheckMac must reject a changed stored MAC as well as changed
    // data.
    std::string packet = RandomString(32) + std::string(20, '\0');
    auto* p = reinterpret_cast<uint8_t*>(packet.data());
    ComputeMac(mac, p, 32, 7);
    EXPECT_TRUE(CheckMac(mac, p, 32, 7));
    // The same bytes under the wrong sequence number must fail.
    EXPECT_FALSE(CheckMac(mac, p, 32, 8));
    for (size_t i = 0; i < packet.size(); ++i) {
        // Each byte is flipped and then restored, so every check sees exactly one altered byte.
        p[i] ^= 0x01;
        EXPECT_FALSE(CheckMac(mac, p, 32, 7)) << "byte " << i;
        p[i] ^= 0x01;
    }
}

}  // namespace
