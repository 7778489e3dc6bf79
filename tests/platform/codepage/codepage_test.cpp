#include "platform/codepage.h"
#include "platform/lackedchars.h"
#include "platform/qcodepage.h"
#include "platform/shortstring.h"

#include <QProcess>
#include <QString>
#include <algorithm>
#include <atomic>
#include <map>
#include <thread>
#include <vector>
#include <gtest/gtest.h>

using namespace norva;

namespace {

struct DecodeCase {
    const char* name;
    std::string bytes;
    CodePage cp;
    std::u32string expect;
};

class DecodeTable : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(DecodeTable, Decodes) {
    const auto& c = GetParam();
    EXPECT_EQ(Decode(c.bytes, c.cp), c.expect);
}

INSTANTIATE_TEST_SUITE_P(
    CodePages, DecodeTable,
    ::testing::Values(
        // "中文" in Big5
        DecodeCase{"big5_text", "\xA4\xA4\xA4\xE5", CodePage::Big5, U"\u4E2D\u6587"},
        // "許" has the trail byte 0x5C (backslash)
        DecodeCase{"big5_backslash_trail", "\xB3\\a", CodePage::Big5, U"\u8A31a"},
        DecodeCase{"ascii_passes", "ab\r\n", CodePage::Big5, U"ab\r\n"},
        // a lead byte at the end, and one followed by a control
        DecodeCase{"lone_lead_at_end", "a\xA4", CodePage::Big5, U"a\uFFFD"},
        DecodeCase{"lone_lead_before_lf", "\xA4\n", CodePage::Big5, U"\uFFFD\n"},
        // a pair with no character in CP950 decodes to one replacement and goes on
        DecodeCase{"unmapped_pair", "\x80\x40x", CodePage::Big5, U"\uFFFDx"},
        // "中文" in GB2312 and GBK
        DecodeCase{"gb2312_text", "\xD6\xD0\xCE\xC4", CodePage::GB2312, U"\u4E2D\u6587"},
        DecodeCase{"gbk_text", "\xD6\xD0\x81\x40", CodePage::GBK, U"\u4E2D\u4E02"}),
    [](const auto& info) { return std::string(info.param.name); });

// Each lead byte's characters are converted when one of them is first decoded: threads
// that first decode the same pairs at once all get the characters a later decode gives.
TEST(CodePage, PairsFirstDecodedFromSeveralThreadsAgree) {
    constexpr int kThreads = 4;
    for (CodePage cp : {CodePage::Big5, CodePage::GBK, CodePage::GB2312}) {
        std::vector<std::u32string> got(kThreads);
        std::atomic<int> ready{0};
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t) {
            threads.emplace_back([&, t] {
                ready.fetch_add(1);
                while (ready.load() < kThreads) std::this_thread::yield();
                // Each thread walks the lead bytes from its own starting point.
                for (int n = 0; n < 128; ++n) {
                    const int lead = 0x80 + (n + t * 32) % 128;
                    for (int trail = 0x40; trail <= 0xFF; ++trail)
                        got[t].push_back(DecodePair(static_cast<unsigned char>(lead), static_cast<unsigned char>(trail), cp));
                }
            });
        }
        for (std::thread& th : threads) th.join();
        for (int t = 0; t < kThreads; ++t) {
            for (int n = 0; n < 128; ++n) {
                const int lead = 0x80 + (n + t * 32) % 128;
                for (int trail = 0x40; trail <= 0xFF; ++trail) {
                    const char32_t now = DecodePair(static_cast<unsigned char>(lead), static_cast<unsigned char>(trail), cp);
                    ASSERT_EQ(got[t][static_cast<std::size_t>(n * 192 + trail - 0x40)], now)
                        << "code page " << static_cast<int>(cp) << ", thread " << t << ", pair " << std::hex << lead << trail;
                }
            }
        }
    }
    EXPECT_EQ(DecodePair(0xA4, 0xA4, CodePage::Big5), U'\u4E2D');
    EXPECT_EQ(DecodePair(0xD6, 0xD0, CodePage::GBK), U'\u4E2D');
}

TEST(CodePage, EncodeRoundTripsAndReplacesMissing) {
    EXPECT_EQ(Encode(U"\u4E2D\u6587", CodePage::Big5), "\xA4\xA4\xA4\xE5");
    EXPECT_EQ(Encode(U"\u4E2D", CodePage::GB2312), "\xD6\xD0");
    // a character CP950 lacks
    EXPECT_EQ(Encode(U"a\U0001F600b", CodePage::Big5), "a?b");
    EXPECT_EQ(UnicodeToBig5(Big5ToUnicode("\xB3\\")), "\xB3\\");
    EXPECT_EQ(CodePageForCharset(134), CodePage::GBK);
    EXPECT_EQ(CodePageForCharset(136), CodePage::Big5);
}

// What a converter reads each pair of the ETEN range as: the pair's one character, or 0
// where the converter has none; empty when iconv could not be run. The pairs go one a line
// through iconv; where it stops at a pair it cannot read, it runs again from the next one.
std::map<int, char32_t> ReadWithIconv(const char* charset) {
    std::vector<int> codes;
    for (int code = 0xC6A1; code <= 0xC8D3; ++code)
        if (IsTrailByte(static_cast<unsigned char>(code))) codes.push_back(code);
    std::map<int, char32_t> out;
    std::size_t from = 0;
    while (from < codes.size()) {
        std::string in;
        for (std::size_t i = from; i < codes.size(); ++i)
            in += {static_cast<char>(codes[i] >> 8), static_cast<char>(codes[i]), '\n'};
        QProcess iconv;
        iconv.start(QStringLiteral("iconv"),
                    {QStringLiteral("-f"), QString::fromLatin1(charset), QStringLiteral("-t"), QStringLiteral("UTF-32LE")});
        if (!iconv.waitForStarted(10000)) return {};
        iconv.write(in.data(), static_cast<qint64>(in.size()));
        iconv.closeWriteChannel();
        if (!iconv.waitForFinished(60000) || iconv.exitStatus() != QProcess::NormalExit) return {};
        const QByteArray bytes = iconv.readAllStandardOutput();
        std::u32string line;
        for (qsizetype i = 0; i + 4 <= bytes.size(); i += 4) {
            const auto b = [&](int k) { return char32_t(static_cast<unsigned char>(bytes[i + k])); };
            const char32_t c = b(0) | b(1) << 8 | b(2) << 16 | b(3) << 24;
            if (c != U'\n') {
                line.push_back(c);
                continue;
            }
            out[codes[from++]] = line.size() == 1 ? line[0] : 0;
            line.clear();
        }
        if (iconv.exitCode() == 0) break;
        if (from < codes.size()) out[codes[from++]] = 0;  // the pair it stopped at
    }
    if (out.size() != codes.size()) return {};
    return out;
}

bool PrivateUse(char32_t c) { return c >= 0xE000 && c <= 0xF8FF; }

// Board posts carry the ETEN pairs: each reads as the standard character the Hong Kong
// converter gives it, as iconv reads it now; every other pair of the range reads as CP950
// reads it; the characters write back to their pairs (strict, lenient, from Qt text).
TEST(CodePage, EtenPairsReadAsStandardCharactersAndWriteBack) {
    const std::map<int, char32_t> hk = ReadWithIconv("BIG5-HKSCS"), cp950 = ReadWithIconv("CP950");
    ASSERT_FALSE(hk.empty()) << "iconv did not read the range";
    ASSERT_EQ(cp950.size(), hk.size());
    int standard = 0;
    for (const auto& [code, hkChar] : hk) {
        SCOPED_TRACE(testing::Message() << "pair " << std::hex << code << " iconv BIG5-HKSCS U+" << unsigned(hkChar));
        const auto lead = static_cast<unsigned char>(code >> 8), trail = static_cast<unsigned char>(code);
        const std::string pair{static_cast<char>(lead), static_cast<char>(trail)};
        const char32_t got = DecodePair(lead, trail, CodePage::Big5);
        EXPECT_EQ(Decode(pair, CodePage::Big5), std::u32string(1, got));
        if (hkChar == 0 || PrivateUse(hkChar)) {
            EXPECT_EQ(got, cp950.at(code) ? cp950.at(code) : kReplacementChar);
            continue;
        }
        ++standard;
        EXPECT_EQ(got, hkChar);
        const std::u32string text(1, hkChar);
        EXPECT_EQ(EncodeStrict(text, CodePage::Big5), pair);
        EXPECT_EQ(Encode(text, CodePage::Big5), pair);
        EXPECT_EQ(FromUnicodeStrict(QString::fromStdU32String(text), CodePage::Big5), pair);
        // the private-use code point CP950 gives still writes as the pair
        EXPECT_EQ(EncodeStrict(std::u32string(1, cp950.at(code)), CodePage::Big5), pair);
    }
    EXPECT_EQ(standard, 319);

    // The pairs a board post shows most, independent of the converter; a line of them
    // and of other Big5 text reads and writes back byte for byte.
    struct Known { std::string pair; char32_t c; } known[] = {
        {"\xC6\xE7", U'\u3041'},      // ぁ
        {"\xC7\x7B", U'\u30A1'},      // ァ
        {"\xC7\xF3", U'\u0410'},      // А
        {"\xC6\xA1", U'\u2460'},      // ①
        {"\xC6\xB5", U'\u2170'},      // ⅰ
        {"\xC8\xD3", U'\u2121'},      // ℡, the range's last pair
    };
    std::string line = "\xA4\xA4 ";
    for (const Known& k : known) {
        EXPECT_EQ(DecodePair(k.pair[0], k.pair[1], CodePage::Big5), k.c) << std::hex << unsigned(k.c);
        line += k.pair;
    }
    const QString shown = Big5ToUnicode(line);
    EXPECT_FALSE(std::any_of(shown.begin(), shown.end(), [](QChar c) { return PrivateUse(c.unicode()); }));
    EXPECT_EQ(FromUnicodeStrict(shown, CodePage::Big5), line);
    EXPECT_EQ(UnicodeToBig5(shown), line);
    // GBK and GB2312 have no such pairs: ぁ stays theirs.
    EXPECT_EQ(EncodeStrict(U"\u3041", CodePage::GBK), "\xA4\xA1");
}

struct StrictCase {
    const char* name;
    QString text;
    CodePage cp;
    std::optional<std::string> expect;
    std::u32string lacked = {};  // the characters a refusal names, each once, in order
};

class StrictEncodeTable : public ::testing::TestWithParam<StrictCase> {};

TEST_P(StrictEncodeTable, EncodesOrRefuses) {
    const auto& c = GetParam();
    EXPECT_EQ(FromUnicodeStrict(c.text, c.cp), c.expect);
    // where it succeeds it agrees with the lenient encoder
    if (c.expect) {
        EXPECT_EQ(FromUnicode(c.text, c.cp), *c.expect);
    }
    const std::u32string lacked = LackedChars(c.text.toStdU32String(), c.cp);
    EXPECT_EQ(lacked, c.lacked);
    EXPECT_EQ(lacked.empty(), c.expect.has_value());
}

INSTANTIATE_TEST_SUITE_P(
    CodePages, StrictEncodeTable,
    ::testing::Values(
        StrictCase{"empty", QString(), CodePage::Big5, std::string()},
        StrictCase{"ascii_and_controls", QStringLiteral("ab\r\n?"), CodePage::Big5, std::string("ab\r\n?")},
        // a name with a 0x5C trail byte (功)
        StrictCase{"big5_name", QString::fromUtf8("功能測試站"), CodePage::Big5,
                   std::string("\xA5\x5C\xAF\xE0\xB4\xFA\xB8\xD5\xAF\xB8")},
        StrictCase{"emoji", QString::fromUtf8("a\U0001F600b"), CodePage::Big5, std::nullopt, U"\U0001F600"},
        // simplified-only 们: missing in CP950, present in GBK
        StrictCase{"simplified_in_big5", QString::fromUtf8("我们"), CodePage::Big5, std::nullopt, U"们"},
        // each lacked character named once, in the order it first comes; kana are Big5's
        StrictCase{"repeats_named_once", QString::fromUtf8("们ぁ😀们a😀个"), CodePage::Big5, std::nullopt,
                   U"们😀个"},
        StrictCase{"simplified_in_gbk", QString::fromUtf8("我们"), CodePage::GBK, std::string("\xCE\xD2\xC3\xC7")},
        // the replacement character itself has no Big5 form
        StrictCase{"replacement_char", QString(QChar(0xFFFD)), CodePage::Big5, std::nullopt, U"\uFFFD"},
        StrictCase{"lone_surrogate", QString(QChar(0xD800)) + QLatin1Char('x'), CodePage::Big5, std::nullopt,
                   QString(QChar(0xD800)).toStdU32String()}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CodePage, CuttingBytes) {
    std::string s = "a\xA4\xA4\xA4\xE5";
    EXPECT_EQ(CutBytes(s, 2), "a\xA4");  // cut in the middle of a pair, as asked
    EXPECT_EQ(CutBytes(s, 99), s);
    EXPECT_EQ(PairSafeLength(s, 2), 1u);
    EXPECT_EQ(PairSafeLength(s, 3), 3u);
    EXPECT_EQ(PairSafeLength(s, 99), 5u);
}

TEST(ShortStringField, ClampsLengthAndCutsOnWrite) {
    ShortString<4> f;
    f.assign("abcdef");
    EXPECT_EQ(f.str(), "abcd");
    EXPECT_EQ(f.Len, 4);
    f.Len = 200;  // a corrupt length byte from a file
    EXPECT_EQ(f.size(), 4u);
    f = "x";
    EXPECT_EQ(f.str(), "x");
    EXPECT_EQ(f.Data[1], 0);
}

}  // namespace
