// The SSH buffer: wire encodings both ways, failing reads, growth and its limit.
#include <cstring>

#include <gtest/gtest.h>

#include "net/ssh/sshbn.h"
#include "net/ssh/sshutil.h"
#include "net/sshcrypto/tools.h"

using namespace norva;
using namespace sshtest;

namespace {

// Accepts an optional leading '-' before the hex digits and sets the sign from it.
BNPtr Hexed(const char* h) {
    const bool neg = h[0] == '-';
    BNPtr v = BNFromHex(neg ? h + 1 : h);
    BN_set_negative(v.get(), neg);
    return v;
}

// RFC 4251 section 5 examples, plus values around the sign bit.
TEST(SSHBuffer, Mpint2BothWays) {
    struct Case { const char* value; const char* wire; };
    const Case cases[] = {
        {"0", "00000000"},
        {"9a378f9b2e332a7", "0000000809a378f9b2e332a7"},
        {"80", "000000020080"},
        {"7f", "000000017f"},
        {"ff", "0000000200ff"},
        {"-1234", "00000002edcc"},
        {"-deadbeef", "00000005ff21524111"},
        {"-80", "0000000180"},
    };
    for (const auto& c : cases) {
        BNPtr v = Hexed(c.value);
        // Only non-negative values are written, since PutMPInt2 throws on negatives (see the end
        // of this test). Negative wires are only read back. For example, "80" has its top bit set,
        // so a zero byte is prepended and the length becomes 2.
        if (!BN_is_negative(v.get())) {
            TSSHBuffer out;
            out.PutMPInt2(v.get());
            EXPECT_EQ(Hex(out.View()), c.wire) << c.value;
        }
        TSSHBuffer in;
        // The trailing "rest" checks that the read consumes exactly the mpint's bytes.
        in.Append(FromHex(c.wire) + "rest");
        BNPtr back = NewBN();
        ASSERT_TRUE(in.GetMPInt2(back.get())) << c.value;
        EXPECT_EQ(BN_cmp(back.get(), v.get()), 0) << c.value << " read as " << BNToHex(back.get());
        EXPECT_EQ(in.View(), "rest");
    }
    TSSHBuffer out;
    EXPECT_THROW(out.PutMPInt2(Hexed("-1").get()), ESSHError);
}

TEST(SSHBuffer, Mpint1BothWays) {
    struct Case { const char* value; const char* wire; };
    // SSH-1 form: a 16-bit bit count, then the magnitude bytes. For example 0x100 has 9 bits,
    // giving 0009 then 0100.
    const Case cases[] = {{"0", "0000"}, {"1", "000101"}, {"80", "000880"}, {"100", "00090100"},
                          {"ffffffffff", "0028ffffffffff"}};
    for (const auto& c : cases) {
        BNPtr v = Hexed(c.value);
        TSSHBuffer out;
        out.PutMPInt1(v.get());
        EXPECT_EQ(Hex(out.View()), c.wire) << c.value;
        BNPtr back = NewBN();
        ASSERT_TRUE(out.GetMPInt1(back.get()));
        EXPECT_EQ(BN_cmp(back.get(), v.get()), 0);
        EXPECT_EQ(out.Length(), 0);
    }
}

TEST(SSHBuffer, ScalarsAndStrings) {
    TSSHBuffer b;
    b.PutByte(0xAB);
    b.PutUInt16(0x1234);
    b.PutUInt32(0xDEADBEEF);
    b.PutString(std::string("a\0b", 3));
    b.PutString("");
    // Scalars are big-endian, and a string is a 4-byte length plus its bytes, so the empty string
    // is four zero bytes.
    EXPECT_EQ(Hex(b.View()), "ab1234deadbeef0000000361006200000000");
    uint8_t by; uint16_t w; uint32_t d; std::string s;
    ASSERT_TRUE(b.GetByte(by));
    // Peek does not consume, so Consume(2) is what moves past the 16-bit value.
    ASSERT_TRUE(b.PeekUInt16(w));
    EXPECT_EQ(w, 0x1234);
    b.Consume(2);
    ASSERT_TRUE(b.PeekUInt32(d));
    ASSERT_TRUE(b.GetUInt32(d));
    EXPECT_EQ(d, 0xDEADBEEFu);
    ASSERT_TRUE(b.GetString(s));
    EXPECT_EQ(s, std::string("a\0b", 3));
    ASSERT_TRUE(b.GetString(s));
    EXPECT_EQ(s, "");
    EXPECT_FALSE(b.GetByte(by));
    EXPECT_FALSE(b.GetUInt32(d));
}

// Short or oversized prefixes: false, and nothing consumed.
TEST(SSHBuffer, FailingReadsConsumeNothing) {
    // Each case either lacks a whole 4-byte length or declares more bytes than follow it.
    const char* cases[] = {"", "000000", "00000005616263", "80000000" "61", "ffffffff" "6162",
                           "7fffffff"};
    for (const char* c : cases) {
        TSSHBuffer b;
        b.Append(FromHex(c));
        std::string s;
        BNPtr v = NewBN();
        EXPECT_FALSE(b.GetString(s)) << c;
        EXPECT_FALSE(b.GetMPInt2(v.get())) << c;
        EXPECT_EQ(Hex(b.View()), c);
    }
    // "0009ff" declares 9 bits (two bytes) but carries only one; "ffff00" declares far more than
    // is held.
    for (const char* c : {"", "00", "0009ff", "ffff00"}) {
        TSSHBuffer b;
        b.Append(FromHex(c));
        BNPtr v = NewBN();
        EXPECT_FALSE(b.GetMPInt1(v.get())) << c;
        EXPECT_EQ(Hex(b.View()), c);
    }
    TSSHBuffer b;
    b.Append("abc");
    char out[4];
    EXPECT_FALSE(b.Read(out, 4));
    // A read longer than the content fails, a negative length fails, and Consume beyond the
    // content just empties the buffer.
    EXPECT_FALSE(b.Peek(out, -1));
    EXPECT_TRUE(b.Read(out, 3));
    b.Consume(100);
    EXPECT_EQ(b.Length(), 0);
}

TEST(SSHBuffer, GrowthCompactionAndTheLimit) {
    TSSHBuffer b(16);
    b.Append("0123456789abcdef");
    b.Consume(10);
    // Room behind the data is short but the block is big enough: compaction keeps it.
    b.Append("XYZ");
    EXPECT_EQ(b.View(), "abcdefXYZ");
    EXPECT_EQ(b.Capacity(), 16);

    b.EnsureRoom(100);
    // The 100 free bytes come on top of the 9 held, hence at least 109.
    EXPECT_GE(b.Capacity(), 109);
    std::memcpy(b.Tail(), "tail", 4);
    b.Extend(4);
    EXPECT_EQ(b.View(), "abcdefXYZtail");
    EXPECT_THROW(b.Extend(b.Capacity()), ESSHError);
    b.Truncate(3);
    EXPECT_EQ(b.View(), "abc");
    // Shrinking never drops content: the capacity stops at the 3 bytes held.
    b.SetCapacity(1);
    EXPECT_EQ(b.Capacity(), 3);
    EXPECT_EQ(b.View(), "abc");

    TSSHBuffer big(0);
    big.EnsureRoom(TSSHBuffer::kMaxContent);
    big.Extend(TSSHBuffer::kMaxContent - 1);
    big.Append("x", 1);  // exactly the limit
    EXPECT_EQ(big.Length(), TSSHBuffer::kMaxContent);
    try {
        big.Append("y", 1);
        ADD_FAILURE() << "grew past the limit";
    } catch (const ESSHError& e) {
        EXPECT_STREQ(e.what(), "Buffer too large");
    }
    big.Consume(1);  // room in the block again: no growth needed
    EXPECT_NO_THROW(big.Append("y", 1));
    // The limit applies to the capacity asked for, even with nothing to store.
    EXPECT_THROW(big.SetCapacity(TSSHBuffer::kMaxContent + 1), ESSHError);
    EXPECT_THROW(b.Append("x", -1), ESSHError);
}

TEST(SSHBuffer, ManySmallAppendsKeepEveryByte) {
    // A capacity of 1 forces repeated growth, and the Consume every third step forces compaction,
    // while the expected string shadows each step.
    TSSHBuffer b(1);
    std::string expect;
    for (int i = 0; i < 5000; ++i) {
        const std::string piece(size_t(i % 7 + 1), char('a' + i % 26));
        b.Append(piece);
        expect += piece;
        if (i % 3 == 0) {
            b.Consume(2);
            expect.erase(0, std::min<size_t>(2, expect.size()));
        }
    }
    EXPECT_EQ(b.View(), expect);
    b.Wipe();
    EXPECT_EQ(b.Length(), 0);
}

}  // namespace
