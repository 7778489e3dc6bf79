// Clipboard texts: the cells a drag copies against the cells it shows selected, the
// colour line of a view row, and what paste and wrapped paste send.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/model/cliptext.h"
#include "common/boardscreen.h"

using namespace norva;
using norva::test::BoardScreen;

namespace {

// Checks the clipboard helpers against a BoardScreen. The Copy tests wrap the screen in a
// TScreenText, turn a drag into a TCopyRange with CopyRangeOf, and compare CopyText with
// ShownText, which reads back the cells the terminal geometry paints as selected. The LineToAnsi
// test checks the escapes one row yields, both on screen and one row back in history. The Paste
// tests feed clipboard strings to PasteText and WrapText. E holds the ESC byte, so expected
// strings can be written as E + "[1;31m".
const std::string E = "\x1b";

// Every cell of the first rows a different letter, so a copy shows which cells it took.
BoardScreen Letters(int rows = 8, int cols = 20) {
    BoardScreen b(24, cols);
    for (int r = 0; r < rows; ++r) {
        std::string t;
        // The letter is 'A' + (r*7 + c) mod 26. Row 1 therefore starts at 'H', and row 2, column 3
        // gets 'R' (14+3 = 17). A copy that took the wrong row or column shows other letters.
        for (int c = 0; c < cols; ++c) t += static_cast<char>('A' + (r * 7 + c) % 26);
        b.Put(r, 0, t);
    }
    return b;
}

// The copy's plain text built from the cells whose centres lie in the shapes the
// terminal inverts for the selection.
std::string ShownText(const TScreenText& s, const TTermGeometry& g, const TRect& sel, TSelectMode mode, int cols) {
    // A cell counts as shown when its pixel centre lies inside any of the selection's painted
    // rectangles. The right and bottom edges are excluded, so a centre on a shared edge falls in
    // only one rectangle.
    const std::vector<TRect> shapes = g.SelectionShapes(sel, mode, cols);
    std::vector<std::string> rows;
    for (int r = 0; r < s.Rows(); ++r) {
        std::string text;
        bool any = false;
        for (int c = 0; c < cols; ++c) {
            const TRect cell = g.CellRect(r, c);
            const int x = (cell.Left + cell.Right) / 2, y = (cell.Top + cell.Bottom) / 2;
            for (const TRect& sh : shapes)
                if (x >= sh.Left && x < sh.Right && y >= sh.Top && y < sh.Bottom) {
                    text += static_cast<char>(s.T(r, c));
                    any = true;
                    break;
                }
        }
        // A row none of whose cells is shown adds nothing, so the text holds only the selected
        // rows.
        if (any) rows.push_back(text);
    }
    // One row comes back bare, and several rows each end in CR LF. This is the shape CopyText
    // gives in RowsAndLineEnds: "ab" for one row, "b\r\ncdef\r\n" for two.
    if (rows.size() == 1) return rows[0];
    std::string out;
    for (const std::string& t : rows) out += t + "\r\n";
    return out;
}

}  // namespace

TEST(Copy, CellsEqualThoseShownSelected) {
    BoardScreen b = Letters();
    const TScreenText s(b.screen);
    TTermGeometry g;
    const int cols = b.screen.ColCount();
    // Whichever way it is dragged, a selection shows and copies the pointer's row through
    // the anchor's, in both modes.
    struct Drag {
        const char* name;
        int anchorRow, anchorCol, row, col;
    } drags[] = {
        {"down-right", 2, 3, 5, 9},   {"down-left", 2, 9, 5, 3}, {"up-left", 5, 9, 2, 3},
        {"up-right", 5, 3, 2, 9},     {"one row right", 4, 2, 4, 8}, {"one row left", 4, 8, 4, 2},
        {"up to the top row", 3, 6, 0, 2}, {"one row up", 4, 6, 3, 2},
    };
    // Collects the rows each shape spans, from its top pixel to its last pixel (Bottom - 1). A row
    // is appended only when it lies past the last one kept, so a row covered by two shapes counts
    // once.
    auto shownRows = [&](const TRect& sel, TSelectMode mode) {
        std::vector<int> rows;
        for (const TRect& sh : g.SelectionShapes(sel, mode, cols))
            for (int r = g.PixelToRow(sh.Top); r <= g.PixelToRow(sh.Bottom - 1); ++r)
                if (rows.empty() || rows.back() < r) rows.push_back(r);
        return rows;
    };
    for (TSelectMode mode : {smBlock, smLine}) {
        for (const Drag& d : drags) {
            SCOPED_TRACE(std::string(d.name) + (mode == smBlock ? " block" : " line"));
            const TRect anchor = g.CellRect(d.anchorRow, d.anchorCol), ptr = g.CellRect(d.row, d.col);
            // The pointer end sits 2 pixels right and 4 down inside its cell, not on the cell's
            // corner. The test thus checks that a point inside a cell selects that cell.
            const TRect sel = g.EncodeSelection(anchor.Left, anchor.Top, ptr.Left + 2, ptr.Top + 4);
            std::vector<int> want;
            // The expected rows run from the upper end to the lower whatever the direction. The
            // "up-left" drag from row 5 to row 2, for example, wants rows 2, 3, 4, 5.
            for (int r = std::min(d.row, d.anchorRow); r <= std::max(d.row, d.anchorRow); ++r) want.push_back(r);
            EXPECT_EQ(shownRows(sel, mode), want);
            const TCopyRange range = CopyRangeOf(sel, g, mode);
            EXPECT_EQ(range.FirstRow, want.front());
            EXPECT_EQ(range.LastRow, want.back());
            const std::string shown = ShownText(s, g, sel, mode, cols);
            ASSERT_FALSE(shown.empty());
            EXPECT_EQ(CopyText(s, range, mode, cols, false), shown);
        }
    }
}

TEST(Copy, RowsAndLineEnds) {
    BoardScreen b(24, 20);
    b.Put(0, 0, "ab  ");
    b.Put(1, 0, "cd\x1b[1;33mef");
    const TScreenText s(b.screen);
    // The expected texts show the brace order as first row, last row, first column, last column.
    // {0, 1, 1, 3} therefore starts at row 0, column 1 and ends at row 1, column 3.
    EXPECT_EQ(CopyText(s, {0, 0, 0, 5}, smLine, 20, false), "ab");
    EXPECT_EQ(CopyText(s, {0, 1, 1, 3}, smLine, 20, false), "b\r\ncdef\r\n");
    EXPECT_EQ(CopyText(s, {0, 1, 1, 3}, smBlock, 20, false), "b\r\ndef\r\n");
    // With the last flag true the copy carries colour. The attribute change comes before "ef",
    // then a return to the default attribute and a closing ESC[m.
    EXPECT_EQ(CopyText(s, {1, 1, 0, 19}, smLine, 20, true), "cd" + E + "[1;33mef" + E + "[0;37m" + E + "[m");
}

TEST(Copy, RowsTakeWholeCharacters) {
    using norva::test::B5;
    BoardScreen b(24, 20);
    b.Put(0, 0, B5("ａｂｃｄ"));            // pairs 0-1 .. 6-7: both ends of 1..6 cut one
    b.Put(1, 0, "x" + B5("中文字"));         // pairs 1-2 .. 5-6: whole already
    b.Put(2, 0, B5("【") + "abcdef");        // a trail byte at the left edge
    b.Put(3, 0, "abcdef" + B5("中"), 0x0B);  // a lead byte at the right edge, in colour
    b.Put(4, 0, "abcdefgh");
    const TScreenText s(b.screen);
    // Block rows 0..4, columns 1..6, are widened to whole characters. Row 0's column 1 is the
    // trail byte of the first pair and column 6 is the lead byte of the last, so all four pairs
    // are kept. Row 2 pulls in column 0 for 【, row 3 pulls in column 7 for 中, and plain row 4
    // gives just "bcdefg".
    const std::string block = CopyText(s, {0, 4, 1, 6}, smBlock, 20, false);
    EXPECT_EQ(block, B5("ａｂｃｄ") + "\r\n" + B5("中文字") + "\r\n" + B5("【") + "abcde\r\n" + "bcdef" + B5("中") +
                         "\r\nbcdefg\r\n");
    EXPECT_EQ(CopyText(s, {3, 3, 1, 6}, smBlock, 20, true), E + "[1;33mbcdef" + B5("中") + E + "[m");
    // A stream's first and last rows too.
    EXPECT_EQ(CopyText(s, {0, 2, 3, 1}, smLine, 20, false),
              B5("ｂｃｄ") + "\r\nx" + B5("中文字") + "\r\n" + B5("【") + "\r\n");
}

TEST(LineToAnsi, WhatTheRowAdds) {
    BoardScreen b(24, 80, 10);
    b.Put(0, 0, "abc").Put(0, 3, "d", 0x1B);
    b.Put(1, 0, "ab").Put(1, 2, "cd", 0x1B);
    // The expected escapes show the low nibble as foreground with bit 3 adding bold, and the high
    // nibble as background. So 0x1B gives 1;41;33, 0x0E gives 1;36 and 0x47 gives 44;37. Bit 15 of
    // 0x8007 gives ESC[4m.
    b.Put(2, 0, "x", 0x8007).Put(2, 1, "y", 0x0E);
    b.Put(3, 0, "xy", 0x0E).Put(3, 2, "  ", 0x47);
    b.Put(4, 0, "plain   ");
    const TScreenText s(b.screen);
    struct Case {
        const char* name;
        int row, start, end;
        TSelectMode mode;
        std::string want;
    } cases[] = {
        {"the end column is taken", 0, 0, 3, smLine, "abc" + E + "[1;41;33md" + E + "[m"},
        {"line mode drops blanks", 1, 0, 20, smLine, "ab" + E + "[1;41;33mcd" + E + "[0;40;37m" + E + "[m"},
        {"block mode keeps them", 1, 0, 5, smBlock, "ab" + E + "[1;41;33mcd" + E + "[0;40;37m  " + E + "[m"},
        {"underline is bit 15", 2, 0, 1, smLine, E + "[4mx" + E + "[1;36my" + E + "[m"},
        {"a background keeps blanks", 3, 0, 3, smLine, E + "[1;36mxy" + E + "[0;44;37m  " + E + "[m"},
        {"plain cells: the trimmed text", 4, 0, 79, smBlock, "plain"},
        {"a start past the end", 4, 5, 2, smLine, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(LineToAnsi(s, c.row, c.start, c.end, c.mode), c.want);
    }
    // Scrolled back one row, view row 0 is the newest history row.
    b.Feed("\x1b[24;1H\n");
    EXPECT_EQ(LineToAnsi(TScreenText(b.screen, -1), 0, 0, 3, smLine), "abc" + E + "[1;41;33md" + E + "[m");
    EXPECT_EQ(LineToAnsi(TScreenText(b.screen), 0, 0, 3, smLine), "ab" + E + "[1;41;33mcd" + E + "[m");
}

TEST(Paste, PlainAndWithEscapes) {
    const std::string clip = "A" + E + "[1;31mB\r\nC";
    // Without ansi, whole escapes are dropped. With ansi, escKey decides what each ESC becomes: 1
    // doubles it, 0 sends 0x15, 2 drops it, and other values act as 1. Either way CR LF becomes CR
    // and a lone LF is dropped.
    struct Case {
        std::string clip;
        bool ansi;
        int escKey;
        std::string want;
    } cases[] = {
        {clip, false, 0, "AB\rC"},
        {clip, true, 1, "A" + E + E + "[1;31mB\rC"},
        {clip, true, 0, "A\x15[1;31mB\rC"},
        {clip, true, 2, "A[1;31mB\rC"},
        {clip, true, 7, "A" + E + E + "[1;31mB\rC"},  // outside 0..2: as 1
        {"ab" + E + "[1;3", false, 0, "ab"},           // cut off at the end
        {"a" + E + "Xb" + E, false, 0, "ab"},           // ESC and the byte after it
        {"one\ntwo\n", false, 0, "onetwo"},
        {"", true, 0, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(PasteText(c.clip, c.ansi, c.escKey), c.want) << c.clip;
}

TEST(Paste, Wrapped) {
    const std::string pair = "\xA4\xA4";  // one Big5 character
    // In the worked example the count passes 10 inside "efghijkl". That word is not split, so the
    // break goes at the next space, before " mn", and the space starts the new line. A two-byte
    // pair that would cross the limit is likewise kept whole before the break.
    struct Case {
        const char* name;
        std::string clip;
        int wrap;
        std::string brk, want;
    } cases[] = {
        {"the worked example", "abcd efghijkl mn", 10, "\r", "abcd efghijkl\r mn"},
        {"a pair past the limit stays whole", "abcdefghi" + pair + "x", 10, "\r", "abcdefghi" + pair + "\rx"},
        {"a pair exactly at the limit", "abcdefgh" + pair + "x", 10, "\r", "abcdefgh" + pair + "x\r"},
        {"CR LF kept, count restarts", "abcdefgh\r\nabcdefgh", 10, "\r", "abcdefgh\r\nabcdefgh"},
        {"a long word stays whole", "abcdefghijklmn op", 10, "\r", "abcdefghijklmn\r op"},
        {"escapes neither count nor break", E + "[1;31mabcdefghij" + E + "[mk", 10, "\r", "abcdefghijk\r"},
        {"a cut escape at the end", "abc" + E + "[1", 10, "\r", "abc"},
        {"a high byte at the end goes alone", "abc\xA4", 10, "\r", "abc\xA4"},
        {"byte 0x80 is a single byte", "ab\x80" "cd", 3, "\r", "ab\x80" "cd\r"},
        {"the input window's break", "abcd efghijkl mn", 10, "\r\n", "abcd efghijkl\r\n mn"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(WrapText(c.clip, c.wrap, c.brk), c.want);
    }
}
