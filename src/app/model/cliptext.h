// Terminal application model: the texts of copy and paste — the cells a selection
// covers, a screen row as colour text, and what a paste sends to the host.
#pragma once

#include <string>
#include <string_view>

#include "app/model/screentext.h"
#include "term/geometry.h"

namespace norva {

// The cells a copy takes: rows FirstRow..LastRow of the view, columns inclusive.
struct TCopyRange {
    int FirstRow = 0, LastRow = 0, StartCol = 0, EndCol = 0;
    bool operator==(const TCopyRange&) const = default;
};

// The range of a selection (or link) rectangle in the drag encoding of geometry.h. An
// upward drag is turned round first. A block always covers the columns between its two
// edges, whichever way it was dragged, as the selection shows them.
TCopyRange CopyRangeOf(TRect r, const TTermGeometry& g, TSelectMode mode);

// Colour text of cells startCol..endCol (inclusive) of a view row: the cells' SGR
// sequences and bytes, underline (bit 15) as ESC "[4m"; trailing blanks go in line mode
// when no background colour is on at the end, and stay in block mode.
std::string LineToAnsi(const TScreenText& s, int row, int startCol, int endCol, TSelectMode mode);

// The copy's text: each row as colour text (ansi) or its bytes without trailing bytes
// at or below the space; one row alone, several rows each followed by CR LF. In line
// mode the first row starts at StartCol and the rows before the last run to column cols.
// Each row's ends widen to whole characters of that row, so no pair is cut.
std::string CopyText(const TScreenText& s, const TCopyRange& r, TSelectMode mode, int cols, bool ansi);

// PasteEscapeTable: 0 Ctrl-U, 1 ESC ESC, 2 nothing; other values act as 1.
std::string_view PasteEscapeText(int escKey);

// What a paste sends for a clipboard text: with ansi each ESC becomes the site's escape
// text; without, each escape sequence (ESC, its run of '0'-'9', ';', '[' and one more
// byte) is dropped. LF is dropped in both.
std::string PasteText(std::string_view clip, bool ansi, int escKey);

// The clipboard text with escape sequences dropped and lineBreak put after the word,
// Big5 pair or byte that first takes a line past wrapLen columns; CR and LF pass and
// start a new line. Words and pairs are never split.
std::string WrapText(std::string_view clip, int wrapLen, std::string_view lineBreak = "\r");

}  // namespace norva
