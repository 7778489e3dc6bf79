// Terminal core tests: Big5 text, ASCII logs and board art fed to the screen and to libvterm
// in the same frames (chunks as a host's reads bring them), every cell compared after each.
#include "frame_streams.h"
#include "screen_fixture.h"
#include "vterm_peer.h"

namespace norva::test {
namespace {

#ifdef NORVA_HAVE_VTERM

TEST(ScreenVtermFrames, PlainBig5AsciiLogsAndBoardArtMatchFrameByFrame) {
    CompareEveryStream([](const std::vector<std::string_view>& frames) {
        Vterm theirs(kFRows, kFCols);
        return CompareFrames(
            frames, "libvterm", HighBytes::SevenBits, [&](std::size_t, std::string_view frame) { theirs.Feed(frame); },
            [&] { return PeerCursor{theirs.Cursor().row, theirs.Cursor().col}; },
            [&](int r, int c) { return TheirCell(theirs, r, c); });
    });
}

TEST(ScreenVtermFrames, ListedPartingsStillPart) {
    CheckPartings(HighBytes::SevenBits, [](const std::string& input, int row, int col) {
        Vterm theirs(kFRows, kFCols);
        theirs.Feed(input);
        return TheirCell(theirs, row, col);
    });
}

#else

TEST(ScreenVtermFrames, PlainBig5AsciiLogsAndBoardArtMatchFrameByFrame) {
    GTEST_SKIP() << "libvterm (libvterm-dev) is not installed";
}

#endif

}  // namespace
}  // namespace norva::test
