// Terminal core tests: Big5 text, ASCII logs and board art fed to the screen and to xterm.js's
// headless terminal in the same frames, every cell compared after each.
#include "frame_streams.h"
#include "screen_fixture.h"
#include "xterm_peer.h"

namespace norva::test {
namespace {

#ifdef NORVA_HAVE_XTERM

TEST(ScreenXtermFrames, PlainBig5AsciiLogsAndBoardArtMatchFrameByFrame) {
    CompareEveryStream([](const std::vector<std::string_view>& frames) {
        Xterm theirs(frames, kFRows, kFCols);
        EXPECT_TRUE(theirs.Ok()) << theirs.Error();
        if (!theirs.Ok()) return FrameRun{};
        return CompareFrames(
            frames, "xterm.js", HighBytes::Whole, [&](std::size_t i, std::string_view) { theirs.Select(i); },
            [&] { return PeerCursor{theirs.CursorRow(), theirs.CursorCol()}; },
            [&](int r, int c) { return theirs.Cell(r, c); });
    });
}

TEST(ScreenXtermFrames, ListedPartingsStillPart) {
    CheckPartings(HighBytes::Whole, [](const std::string& input, int row, int col) {
        Xterm theirs({input}, kFRows, kFCols);
        EXPECT_TRUE(theirs.Ok()) << theirs.Error();
        return theirs.Ok() ? theirs.Cell(row, col) : CellView{.ch = -1};
    });
}

#else

TEST(ScreenXtermFrames, PlainBig5AsciiLogsAndBoardArtMatchFrameByFrame) {
    GTEST_SKIP() << "xterm.js's headless terminal is not installed (`scripts/deps test` installs it with npm)";
}

#endif

}  // namespace
}  // namespace norva::test
