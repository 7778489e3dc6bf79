// Terminal application model: mouse navigation of board screens — which kind of screen
// is shown, the menu-item finders, what the cursor announces over a cell and which keys
// a click sends. Pure rules over the rows shown; the panel applies the results.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "app/model/screentext.h"

namespace norva {

// One entry of ScreenKindTable: the row (0, 2, or 23 for the last row, whatever the row
// count), the Big5 pattern looked for anywhere in that row's 133 bytes, the kind.
struct TScreenKindEntry {
    int Row;
    std::string_view Pattern;
    int Kind;
};
inline constexpr int kLastRowMark = 23;
extern const std::array<TScreenKindEntry, 44> ScreenKindTable;

// The kind of the first entry whose pattern its row holds; 0 when none.
int RecognizeScreen(const TScreenText& s);
// True when none of columns 0..n holds a byte of 97 or more.
bool RowHasNoText(std::string_view row, int n);
// From row Rows - 2 upwards, not above row 3, the first row with text; 2 when none.
int LastListRow(const TScreenText& s);

// The finders (row text; p and q in and out; columns 0..132 only).
bool FindBracketItem(std::string_view row, int& p, int& q);
bool FindMarkerItem(std::string_view row, int& p, int& q);
bool FindWordItem(std::string_view row, int& p, int& q);

// Mouse cursors: the numbered board cursors 0..7, and the platform's hand and I-beam.
namespace navcursor {
constexpr int Keep = -1;  // the cursor stays as it is
constexpr int Default = 0, Back = 1, PageDown = 2, PageUp = 3, Home = 4, End = 5, Up = 6, Down = 7;
constexpr int Hand = 8, IBeam = 9;
}  // namespace navcursor

// What hovering over (row c, column d) shows: a cursor and an underline of row Row from
// the left edge of column Left to the left edge of column Right (none when !Underline).
struct THover {
    int Cursor = navcursor::Default;
    bool Underline = false;
    int Row = 0, Left = 0, Right = 0;
    bool operator==(const THover&) const = default;
};
THover HoverAt(const TScreenText& s, int c, int d);

// The sends of a navigation action (1..12; others send nothing).
std::vector<std::string> NavKeyPieces(int action, int clickCol, int caretRow, int clickRow,
                                      std::string_view clickRowText);
// The sends of a click on (row c, column d) with the caret on caretRow, in order.
std::vector<std::string> ClickKeys(const TScreenText& s, int c, int d, int caretRow);

// Bytes of a row beyond the 80th column, for the hint over a wide board screen:
// columns 79..cols-1, trimmed.
std::string WideRowHint(std::string_view row, int cols);

}  // namespace norva
