// The main window's fitting arithmetic: window to terminal, font to window.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "app/model/fit.h"

using namespace norva;

TEST(FitArithmetic, RoundsHalvesToEven) {
    struct Case { double v; int want; };
    for (Case c : {Case{2.5, 2}, {3.5, 4}, {648.5, 648}, {649.5, 650}, {10.49, 10}, {10.51, 11}})
        EXPECT_EQ(RoundHalfEven(c.v), c.want) << c.v;
}

TEST(FitArithmetic, WindowFitsEightyOneColumnsAndTheRows) {
    struct Case {
        const char* what;
        TWindowFitInput in;
        TWindowFit want;
    };
    // chrome 40 x 90, pads 2 x 4, window 500 x 300 now.
    auto base = [](int cw, double cz, int lh, double lz, int rows, int pitch, bool grow, int curW, int curH) {
        TWindowFitInput in;
        in.CharWidth = cw; in.CharZoom = cz; in.LineHeight = lh; in.LineZoom = lz;
        in.Rows = rows; in.RowPitch = pitch; in.PadWidth = 2; in.PadHeight = 4;
        in.ChromeWidth = 40; in.ChromeHeight = 90; in.CurrentWidth = curW; in.CurrentHeight = curH;
        in.GrowOnly = grow;
        return in;
    };
    const Case cases[] = {
        // 8 x 81 = 648; 16 x 24 = 384.
        {"plain", base(8, 1.0, 16, 1.0, 24, 16, false, 500, 300), {690, 478, true, true}},
        // 6.5 x 81 x 1.0 -> with zoom 1.25: 8 x 81 x 1.25 = 810; 12 x 24 x 1.36 = 391.68 -> 392.
        {"zoomed", base(8, 1.25, 12, 1.36, 24, 16, false, 500, 300), {852, 486, true, true}},
        // 8.5 x 81 = 688.5 -> 688 (half to even); 12.5 x 25 x 1.0 = 312.5 -> 312.
        {"halves to even", base(17, 0.5, 25, 0.5, 25, 12, false, 500, 300), {730, 406, true, true}},
        // A 132-column site still fits 81 columns.
        {"81 for any width", base(8, 1.0, 16, 1.0, 24, 16, false, 2000, 2000), {690, 478, true, true}},
        // 13 x 24 x 1.36 = 424.32 -> 424, but the terminal paints 24 x 18 = 432.
        {"never less than painted", base(8, 1.0, 13, 1.36, 24, 18, false, 500, 300), {690, 526, true, true}},
        {"grow only, smaller", base(8, 1.0, 16, 1.0, 24, 16, true, 500, 300), {690, 478, true, true}},
        {"grow only, larger", base(8, 1.0, 16, 1.0, 24, 16, true, 900, 900), {690, 478, false, false}},
        {"grow only, one side", base(8, 1.0, 16, 1.0, 24, 16, true, 900, 300), {690, 478, false, true}},
    };
    for (const Case& c : cases) {
        TWindowFit got = FitWindowToTerminalSize(c.in);
        EXPECT_EQ(got.Width, c.want.Width) << c.what;
        EXPECT_EQ(got.Height, c.want.Height) << c.what;
        EXPECT_EQ(got.SetWidth, c.want.SetWidth) << c.what;
        EXPECT_EQ(got.SetHeight, c.want.SetHeight) << c.what;
    }
}

TEST(FitArithmetic, BaseSizesGrowByAQuarterOffNinetySixDpi) {
    EXPECT_EQ(BaseSize(kBaseHeight, true), 384);
    EXPECT_EQ(BaseSize(kBaseWidth, true), 648);
    EXPECT_EQ(BaseSize(kBaseHeight, false), 480);
    EXPECT_EQ(BaseSize(kBaseWidth, false), 810);
}

TEST(FitArithmetic, FontSizeFromTheWindow) {
    struct Case { int w, h, rows, want; };
    const Case cases[] = {
        {648, 384, 24, 12},   // the base size
        {810, 480, 24, 15},   // 1.25 x 12
        {1296, 480, 24, 15},  // the smaller ratio wins (height)
        {760, 450, 24, 14},   // 450/384 x 12 = 14.06 -> 14
        {648, 384, 30, 9},    // Trunc(12 x 24 / 30) = 9
        {60, 40, 24, 5},      // a tiny window gives at least 5
        {4000, 2400, 24, 30}, // a huge one at most 30
    };
    for (const Case& c : cases)
        EXPECT_EQ(FitFontSize(c.w, c.h, 648, 384, 12, c.rows), c.want) << c.w << "x" << c.h << "/" << c.rows;
}

TEST(FitArithmetic, FontNameFollowsTheFittedSize) {
    const std::string newSong = "\xD0\xC2\xCB\xCE\xCC\xE5", song = "\xCB\xCE\xCC\xE5",
                      fang = "\xB7\xC2\xCB\xCE_GB2312";
    // A Big5 name whose bytes hold 宋体's GB2312 bytes across a character boundary.
    const std::string straddle = "\xA4\xCB\xCE\xCC\xE5\x41";
    struct Case {
        std::string name;
        int size;
        std::set<std::string> installed;
        std::string want;
    };
    const Case cases[] = {
        {"Fixedsys", 14, {newSong, song}, newSong},
        {"Fixedsys", 14, {song, fang}, song},
        {"Fixedsys", 14, {fang}, fang},
        {"Fixedsys", 14, {}, "Fixedsys"},
        {"Fixedsys", 12, {newSong}, "Fixedsys"},
        {newSong, 12, {}, "Fixedsys"},
        {song, 12, {}, "Fixedsys"},
        {newSong, 14, {newSong}, newSong},
        {"Courier New", 12, {}, "Courier New"},
        {"\xB2\xD3\xA9\xFA\xC5\xE9", 14, {newSong}, "\xB2\xD3\xA9\xFA\xC5\xE9"},  // 細明體 kept
        {straddle, 12, {}, straddle},
    };
    for (const Case& c : cases) {
        auto installed = [&](std::string_view n) { return c.installed.count(std::string(n)) > 0; };
        EXPECT_EQ(FitFontName(c.name, c.size, installed), c.want) << c.name << " " << c.size;
    }
}
