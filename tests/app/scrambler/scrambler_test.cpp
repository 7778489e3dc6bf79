// The proxy-password scrambler: its routines, per-save keys and malformed texts.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <set>
#include <tuple>

#include "app/model/scrambler.h"

using namespace norva;

namespace {

const QDateTime kNoon(QDate(2026, 12, 16), QTime(12, 0, 0, 250));

// A fixed key triple and its two cipher bytes pin the routine, and the empty text enciphers to
// empty. Then 200 key triples from a generator seeded with 7, so every run draws the same ones,
// must each bring all 256 byte values back through DecryptStr.
TEST(Scrambler, EncryptStrFeedsTheKeyWithItsOutput) {
    EXPECT_EQ(EncryptStr("ab", 0x0102, 3, 5), "\x60\x66");
    EXPECT_EQ(DecryptStr("\x60\x66", 0x0102, 3, 5), "ab");
    EXPECT_EQ(EncryptStr("", 1, 2, 3), "");
    std::mt19937 rng(7);
    std::string all;
    for (int c = 0; c < 256; ++c) all.push_back(static_cast<char>(c));
    for (int round = 0; round < 200; ++round) {
        // Masking with 0xFFFF spreads each drawn key over the whole 16-bit range, so the largest
        // keys are tried as well.
        auto k = [&] { return static_cast<uint16_t>(rng() & 0xFFFF); };
        const uint16_t s = k(), m = k(), a = k();
        const std::string enc = EncryptStr(all, s, m, a);
        ASSERT_EQ(DecryptStr(enc, s, m, a), all) << s << " " << m << " " << a;
    }
}

// Each byte is stored as three decimal digits, so the eight bytes of the first text give 24 digits
// and the seven of "hunter2" give 21. The digit strings are checked in both directions:
// enciphering gives them, and deciphering their bytes gives the text back.
TEST(Scrambler, LargeKeysGiveTheStoredDigitsOfEarlierSaves) {
    // (R + byte) * multiplier runs past 31 bits with these keys; the stored digits are
    // those of the 16-bit running key all the same.
    const struct {
        std::string text;
        uint16_t start, mul, add;
        const char* digits;
    } cases[] = {
        {"p\xe4ssw\xf6rd", 29501, 40253, 13577, "003015050118044095000001"},
        {"hunter2", 0xFFFF, 0xFFFF, 0xFFFF, "151138110139154141205"},
        {std::string(6, '\xff'), 29501, 40253, 13577, "140239000179026033"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(StrToDigits(EncryptStr(c.text, c.start, c.mul, c.add)), c.digits) << c.digits;
        EXPECT_EQ(DecryptStr(DigitsToStr(c.digits), c.start, c.mul, c.add), c.text) << c.digits;
    }
}

// IntToStrPad pads with zeros up to the width but never cuts, so 123456 at width 3 stays whole.
// DigitsToStr rejects the whole input at once: any length that is not a multiple of three, any
// group over 255 or any non-digit gives an empty result, never a partial one.
TEST(Scrambler, DigitRoutines) {
    EXPECT_EQ(IntToStrPad(7, 3), "007");
    EXPECT_EQ(IntToStrPad(65535, 5), "65535");
    EXPECT_EQ(IntToStrPad(123456, 3), "123456");
    EXPECT_EQ(StrToDigits(""), "");
    EXPECT_EQ(StrToDigits(std::string("\x00\x7f\xff", 3)), "000127255");
    const struct {
        const char* digits;
        std::string bytes;
    } cases[] = {
        {"000127255", std::string("\x00\x7f\xff", 3)},
        {"", ""},
        {"0001", ""},       // not a multiple of three
        {"256", ""},        // over 255
        {"12a", ""},        // not a digit
        {"065-01", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(DigitsToStr(c.digits), c.bytes) << c.digits;
}

// Only the millisecond differs between the two saves, yet the texts must differ. Both must still
// decode, and each is all digits, 39 plus three per password byte.
TEST(Scrambler, SavesAtDifferentTimesGiveDifferentTextsThatDecode) {
    const std::string pw = "s3cr\xa5\x5c t";  // a Big5 0x5C trail byte inside
    const std::string a = ScramblePassword(pw, kNoon);
    const std::string b = ScramblePassword(pw, kNoon.addMSecs(1));
    EXPECT_NE(a, b);
    EXPECT_EQ(a.size(), 39 + 3 * pw.size());
    EXPECT_EQ(a.find_first_not_of("0123456789"), std::string::npos);
    EXPECT_EQ(UnscramblePassword(a), pw);
    EXPECT_EQ(UnscramblePassword(b), pw);
    // An empty password scrambles to an empty text, not to a bare 39 digits of keys.
    EXPECT_EQ(ScramblePassword("", kNoon), "");
    EXPECT_EQ(UnscramblePassword(""), "");
    std::string all;
    for (int c = 1; c < 256; ++c) all.push_back(static_cast<char>(c));
    EXPECT_EQ(UnscramblePassword(ScramblePassword(all, kNoon)), all);
}

// The key triples of the two times must differ in at least one member for each spacing listed,
// from one millisecond up to a day.
TEST(Scrambler, PerSaveKeysDifferForEveryMillisecondOfTheDay) {
    // Times a naive derivation confuses: a second, half a day, 2^16 seconds, a day apart.
    const QDateTime base(QDate(2026, 3, 1), QTime(0, 0, 10, 500));
    for (qint64 apart : {1000LL, 43200000LL, 65536000LL, 86400000LL, 1LL}) {
        const ScrambleKeys a = ScrambleKeysAt(base), b = ScrambleKeysAt(base.addMSecs(apart));
        EXPECT_NE(std::tie(a.Start, a.Multiplier, a.Addend), std::tie(b.Start, b.Multiplier, b.Addend))
            << apart << " ms apart";
    }
    // Even at the last millisecond QDateTime can hold, Start stays at most 999.
    const ScrambleKeys late = ScrambleKeysAt(QDateTime(QDate(9999, 12, 31), QTime(23, 59, 59, 999)));
    EXPECT_LE(late.Start, 999);
}

TEST(Scrambler, TakesItsTimeFromTheClock) {
    // ScramblerClock returns a reference that the test replaces, so the old clock is kept and put
    // back for the tests that follow.
    auto saved = ScramblerClock();
    ScramblerClock() = [] { return kNoon; };
    EXPECT_EQ(ScramblePassword("pw"), ScramblePassword("pw", kNoon));
    ScramblerClock() = saved;
}

TEST(Scrambler, MalformedTextsGiveAnEmptyPassword) {
    const std::string good = ScramblePassword("password", kNoon);
    ASSERT_EQ(UnscramblePassword(good), "password");
    std::string nonDigit = good, over255 = good, keyOver255 = good;
    // Offset 45 lies in the password digits after the 39 key digits. Offset 42 is the second
    // password byte, set to 256, and offset 12 lies inside the keys.
    nonDigit[45] = 'x';
    over255.replace(42, 3, "256");
    keyOver255.replace(12, 3, "999");
    const std::string cases[] = {
        good.substr(0, 38),         // shorter than the keys
        good.substr(0, 40),         // not 39 + 3n
        good + "1",
        nonDigit, over255, keyOver255,
        std::string(39 + 3, 'a'),
    };
    for (const std::string& c : cases) EXPECT_EQ(UnscramblePassword(c), "") << c;
    // Key texts that are not decimal, enciphered as a save would.
    ASSERT_EQ(FixedKeyDigits("250"), good.substr(0, 9));
    const std::pair<std::size_t, const char*> badKeys[] = {
        {0, "25a"}, {0, "-25"}, {9, "1 234"}, {24, "0x100"}};
    for (auto [at, keyText] : badKeys) {
        std::string t = good;
        t.replace(at, std::strlen(keyText) * 3, FixedKeyDigits(keyText));
        EXPECT_EQ(UnscramblePassword(t), "") << keyText;
    }
}

}  // namespace
