// Cached glyphs of single characters: the font-table path gives exactly what text layout gives.
#include "term/glyphcache.h"

#include "platform/codepage.h"
#include "platform/fonts/fontalias.h"

#include <QFontMetrics>
#include <gtest/gtest.h>

using namespace norva;

namespace {

std::string Describe(const TGlyphCache::Glyph& g) {
    std::string s = "advance " + std::to_string(g.Advance) + " runs " + std::to_string(g.Runs.size());
    for (const QGlyphRun& r : g.Runs) {
        s += " [" + r.rawFont().familyName().toStdString();
        for (int i = 0; i < r.glyphIndexes().size(); ++i)
            s += " " + std::to_string(r.glyphIndexes()[i]) + "@" + std::to_string(r.positions()[i].x()) + "," +
                 std::to_string(r.positions()[i].y());
        s += "]";
    }
    return s;
}

bool Same(const TGlyphCache::Glyph& a, const TGlyphCache::Glyph& b) {
    if (a.Advance != b.Advance || a.Runs.size() != b.Runs.size()) return false;
    for (int i = 0; i < a.Runs.size(); ++i)
        if (a.Runs[i].rawFont() != b.Runs[i].rawFont() || a.Runs[i].glyphIndexes() != b.Runs[i].glyphIndexes() ||
            a.Runs[i].positions() != b.Runs[i].positions())
            return false;
    return true;
}

// What the terminal draws: ASCII, the code page 437 figures and symbols, Big5 symbols,
// full-width forms and a spread of hanzi, in the two alias faces at two sizes. Glyphs
// with an overhang past their advance (a wider natural width) are among them.
TEST(GlyphCache, TableLookupsMatchLayout) {
    std::vector<char32_t> chars;
    for (char32_t c = 0x21; c < 0x7F; ++c) chars.push_back(c);
    for (char32_t c : {0x263A, 0x2302, 0x2591, 0x2592, 0x2593, 0x2502, 0x2550, 0x256C, 0x2588, 0x00B0, 0x00A0, 0x00B7,
                       0x03A3, 0x221E, 0x2027, 0x3000, 0x3001, 0xFF01, 0xFF21, 0xFFFD})
        chars.push_back(c);
    for (int lead = 0xA1; lead <= 0xF9; lead += 3)
        for (int trail : {0x40, 0x5E, 0x7E, 0xA1, 0xC8, 0xFE}) {
            const char32_t c = DecodePair(static_cast<std::uint8_t>(lead), static_cast<std::uint8_t>(trail), CodePage::Big5);
            if (c && c != kReplacementChar) chars.push_back(c);
        }
    for (const char* face : {"細明體", "Fixedsys"}) {
        for (int points : {12, 20}) {
            QFont font = MakeTerminalFont(QString::fromUtf8(face), points);
            font.setKerning(false);
            font.setStyleStrategy(QFont::NoAntialias);
            TGlyphCache cache;
            cache.SetFont(font, QFontMetrics(font).ascent());
            int direct = 0, widened = 0;
            for (char32_t c : chars) {
                const TGlyphCache::Glyph want = cache.Layout(c);
                const TGlyphCache::Glyph fast = cache.Direct(c);
                if (!fast.Runs.isEmpty()) {
                    ++direct;
                    EXPECT_TRUE(Same(fast, want)) << face << " " << points << " U+" << std::hex << unsigned(c) << ": "
                                                  << Describe(fast) << " vs " << Describe(want);
                    QPointF adv;
                    quint32 index = fast.Runs[0].glyphIndexes()[0];
                    fast.Runs[0].rawFont().advancesForGlyphIndexes(&index, &adv, 1);
                    widened += want.Advance > adv.x();
                }
                EXPECT_TRUE(Same(cache.Get(c), want)) << face << " U+" << std::hex << unsigned(c);
            }
            // The fast path serves the font's own characters, and meets overhanging glyphs.
            EXPECT_GT(direct, 90) << face << " " << points;
            if (points == 20) {
                EXPECT_GT(widened, 0) << face;
            }
        }
    }
}

// The characters the ETEN pairs read as (kana, Cyrillic, circled numbers, radicals...)
// have real glyphs in the installed fonts: from the Ming face itself where a site names
// 細明體, and a glyph of some face (never the empty box) in the ASCII face.
TEST(GlyphCache, EtenCharactersHaveGlyphs) {
    std::vector<char32_t> chars;
    for (int code = 0xC6A1; code <= 0xC8D3; ++code) {
        const char32_t c = DecodePair(static_cast<std::uint8_t>(code >> 8), static_cast<std::uint8_t>(code), CodePage::Big5);
        if (c != kReplacementChar && (c < 0xE000 || c > 0xF8FF)) chars.push_back(c);
    }
    ASSERT_GT(chars.size(), 300u);
    for (const char* face : {"細明體", "Fixedsys"}) {
        const QFont font = MakeTerminalFont(QString::fromUtf8(face), 16);
        const bool ming = QString::fromUtf8(face) == QStringLiteral("細明體");
        if (ming && !font.family().startsWith(QStringLiteral("AR PL UMing"))) GTEST_SKIP() << "no AR PL UMing font";
        TGlyphCache cache;
        cache.SetFont(font, QFontMetrics(font).ascent());
        for (char32_t c : chars) {
            const TGlyphCache::Glyph& g = cache.Get(c);
            ASSERT_FALSE(g.Runs.isEmpty()) << face << " U+" << std::hex << unsigned(c);
            for (const QGlyphRun& r : g.Runs) {
                EXPECT_FALSE(r.glyphIndexes().contains(0u)) << face << " U+" << std::hex << unsigned(c) << " in "
                                                           << r.rawFont().familyName().toStdString();
                if (ming) {
                    EXPECT_EQ(r.rawFont().familyName(), font.family()) << "U+" << std::hex << unsigned(c);
                }
            }
        }
    }
}

}  // namespace
