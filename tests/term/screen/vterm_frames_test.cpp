// Terminal core tests: Big5 text, ASCII logs and board art fed to the screen and to libvterm
// in the same frames (chunks as a host's reads bring them), every cell compared after each.
#include "frame_streams.h"
#include "screen_fixture.h"
#include "vterm_peer.h"

namespace norva::test {
namespace {

#ifdef NORVA_HAVE_VTERM

TEST(ScreenVtermFrames, PlainBig5AsciiLogsAndBoardArtMatchFrameByFrame) {
    for (const FrameStream& s : kFrameStreams) {
        for (unsigned seed = 1; seed <= 4; ++seed) {
            SCOPED_TRACE(std::string(s.name) + ", seed " + std::to_string(seed));
            const std::string stream = s.make(seed);
            Vterm theirs(kFRows, kFCols);
            const FrameRun run = CompareFrames(
                SplitFrames(stream, seed * 31, s.maxFrame), "libvterm", HighBytes::SevenBits,
                [&](std::size_t, std::string_view frame) { theirs.Feed(frame); },
                [&] { return PeerCursor{theirs.Cursor().row, theirs.Cursor().col}; },
                [&](int r, int c) { return TheirCell(theirs, r, c); });
            EXPECT_GT(run.frames, 10);
            EXPECT_EQ(run.unexpected, 0);
            std::printf("%s, seed %u: %d frames, %d coloured and %d Big5 cells compared\n", s.name, seed,
                        run.frames, run.coloured, run.big5);
        }
    }
}

// Where the screen parts from libvterm by design, each shown at one cell: the streams
// above keep clear of these, since each changes what follows.
TEST(ScreenVtermFrames, ListedPartingsStillPart) {
    struct Parting {
        const char* why;
        std::string input;
        int row, col;
        CellView ours, theirs;
    };
    const Parting partings[] = {
        {.why = "a tab from the last stop goes to the wrap state: the next glyph starts the next row "
                "(libvterm stops at the last column)",
         .input = E + "[1;77H\tZ", .row = 1, .col = 0, .ours = {.ch = 'Z'}, .theirs = {.ch = ' '}},
        {.why = "erasing to the end of the screen resets the pen to the plain attribute",
         .input = E + "[44m" + E + "[J" + "X", .row = 0, .col = 0, .ours = {.ch = 'X'}, .theirs = {.ch = 'X', .bg = 4}},
        {.why = "a row scrolled in is cleared with the plain attribute (libvterm: the pen's background)",
         .input = E + "[24;1H" + E + "[44m\n", .row = 23, .col = 5, .ours = {}, .theirs = {.bg = 4}},
        {.why = "vertical tab and form feed are glyphs (libvterm: line feeds)",
         .input = "\x0b", .row = 0, .col = 0, .ours = {.ch = 0x0B}, .theirs = {.ch = ' '}},
    };
    for (const Parting& p : partings) {
        SCOPED_TRACE(p.why);
        TScreen ours;
        ours.SetRowCount(kFRows);
        ours.SetColCount(kFCols);
        ours.FeedString(p.input);
        Vterm theirs(kFRows, kFCols);
        theirs.Feed(p.input);
        EXPECT_EQ(OurCell(ours, p.row, p.col), p.ours) << Describe(OurCell(ours, p.row, p.col));
        EXPECT_EQ(TheirCell(theirs, p.row, p.col), p.theirs) << Describe(TheirCell(theirs, p.row, p.col));
    }
}

#else

TEST(ScreenVtermFrames, PlainBig5AsciiLogsAndBoardArtMatchFrameByFrame) {
    GTEST_SKIP() << "libvterm (libvterm-dev) is not installed";
}

#endif

}  // namespace
}  // namespace norva::test
