// Terminal core tests: the screen beside libvterm, an independent terminal: random streams of
// the subset both parsers share, and Big5 text, ASCII logs and board art frame by frame.
#include "screen_fixture.h"
#include "vterm_peer.h"

#include <random>

namespace norva::test {
namespace {

#ifdef NORVA_HAVE_VTERM

constexpr int kVRows = 12, kVCols = 40;

// Builds a stream op by op, watching our screen so that every op stays inside
// the behaviour both sides share (no wrap state, no region-crossing motion,
// erases only with the plain attribute: the deliberate differences are avoided).
std::string CommonStream(unsigned seed, int ops) {
    std::mt19937 rng(seed);
    TScreen s;
    s.SetRowCount(kVRows);
    s.SetColCount(kVCols);
    std::string out;
    const auto emit = [&](const std::string& bytes) {
        s.FeedString(bytes);
        out += bytes;
    };
    const auto num = [&](int lo, int hi) { return lo + static_cast<int>(rng() % static_cast<unsigned>(hi - lo + 1)); };
    const auto cup = [&] { emit("\x1b[" + std::to_string(num(1, kVRows)) + ";" + std::to_string(num(1, kVCols)) + "H"); };
    const auto plain = [&] { return s.Attribute() == 7 && !s.Reverse() && !s.Underline(); };
    for (int i = 0; i < ops; ++i) {
        const bool inRegion = s.Row() >= s.RegionTop() && s.Row() <= s.RegionBottom();
        const bool full = s.RegionTop() == 0 && s.RegionBottom() == kVRows - 1;
        const int room = kVCols - 1 - s.Col();  // columns left before the last one
        switch (rng() % 16) {
        case 0:
        case 1:
            if (room > 0) {
                std::string t;
                for (int k = num(1, room); k > 0; --k) t += static_cast<char>("abcXYZ019 .#"[rng() % 12]);
                emit(t);
            }
            break;
        case 2:
            // A wrap, or a line feed, that scrolls: ours clears the new line with 7, libvterm with the pen.
            if (full && (s.Row() < kVRows - 1 || plain())) emit(std::string(static_cast<std::size_t>(kVCols - s.Col() + num(1, 5)), 'w'));
            break;
        case 3:
            if (inRegion && (s.Row() < s.RegionBottom() || plain())) emit(rng() % 2 ? "\r\n" : "\n");
            break;
        case 4: cup(); break;
        case 5: {
            static const int sgr[] = {0, 1, 22, 7, 4, 5, 30, 31, 32, 33, 34, 35, 36, 37, 40, 41, 42, 43, 44, 45, 46, 47};
            emit("\x1b[" + std::to_string(sgr[rng() % (sizeof sgr / sizeof *sgr)]) + ";" +
                 std::to_string(sgr[rng() % (sizeof sgr / sizeof *sgr)]) + "m");
            break;
        }
        case 6:
            if (full) emit("\x1b[" + std::to_string(num(1, 4)) + "ABDC"[rng() % 3]);
            break;
        case 7:
            if (room > 4) emit("\x1b[" + std::to_string(num(1, room - 1)) + "C");
            break;
        case 8:
            if (plain()) emit(rng() % 2 ? "\x1b[K" : "\x1b[2J"), cup();
            break;
        case 9:
            if (plain() && inRegion && room > 0) emit("\x1b[" + std::to_string(num(1, 8)) + "@PX"[rng() % 3]);
            break;
        case 10:
            if (plain() && inRegion) emit("\x1b[" + std::to_string(num(1, 3)) + "LM"[rng() % 2]), cup();
            break;
        case 11: {
            const int t = num(1, kVRows - 1);
            emit("\x1b[" + std::to_string(t) + ";" + std::to_string(num(t + 1, kVRows)) + "r");
            cup();
            break;
        }
        case 12: emit("\x1b[r"), cup(); break;
        case 13:
            if (inRegion && (s.Row() > s.RegionTop() || plain())) emit("\x1bM");
            break;
        case 14:
            if ((s.Col() / 8 + 1) * 8 < kVCols - 1) emit("\t");
            break;
        default:
            if (s.Col() > 0) emit("\b");
            break;
        }
    }
    return out;
}

TEST(ScreenVtermDiff, CommonSubsetMatchesCellByCell) {
    for (unsigned seed = 1; seed <= 150; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        const std::string stream = CommonStream(seed, 250);
        TScreen ours;
        ours.SetRowCount(kVRows);
        ours.SetColCount(kVCols);
        ours.FeedString(stream);
        Vterm theirs(kVRows, kVCols);
        theirs.Feed(stream);
        EXPECT_EQ(ours.Row(), theirs.Cursor().row);
        EXPECT_EQ(ours.Col(), theirs.Cursor().col);
        int mismatches = 0;
        for (int r = 0; r < kVRows && mismatches < 3; ++r) {
            for (int c = 0; c < kVCols && mismatches < 3; ++c) {
                const CellView o = OurCell(ours, r, c), t = TheirCell(theirs, r, c);
                // A blank's colour and flags do not show, but its background does.
                const bool same = o.ch == t.ch && o.bg == t.bg &&
                                  (o.Blank() || (o.fg == t.fg && o.bold == t.bold && o.reverse == t.reverse));
                if (!same) {
                    ++mismatches;
                    ADD_FAILURE() << "cell " << r << "," << c << ": ours " << Describe(o) << ", libvterm " << Describe(t);
                }
            }
        }
        if (mismatches) break;
    }
}

#else

TEST(ScreenVtermDiff, CommonSubsetMatchesCellByCell) { GTEST_SKIP() << "libvterm (libvterm-dev) is not installed"; }

#endif

}  // namespace
}  // namespace norva::test
