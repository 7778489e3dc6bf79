// Terminal core: the erase, insert and delete commands of TScreen's control sequences.
#include "term/screen/screen.h"

#include <algorithm>

namespace norva {
namespace {

// Cells [from, to) become blanks carrying attribute a; an empty or reversed range is left alone.
void BlankCells(TLine& line, int from, int to, std::uint16_t a) {
    if (from >= to) return;
    std::fill(line.Text + from, line.Text + to, ' ');
    std::fill(line.Attr + from, line.Attr + to, a);
}

}  // namespace

// The two MarkDirty calls mark the first erased cell and the line end.
void TScreen::EraseToLineEnd() {
    BlankCells(LineAt(row_), col_, colCount_, attribute_);
    MarkDirty(row_, col_);
    MarkDirty(row_, colCount_);
}

// 0 erases from the cursor to the end of the screen, 1 whole rows from the top through the
// cursor's row, 2 everything; other values do nothing.
void TScreen::EraseDisplay(int n) {
    switch (n) {
    case 0:
        // Reset before erasing, so the cleared cells take the reset attribute, not the current
        // colours.
        attribute_ = ResetValue();
        reverse_ = false;
        // Erasing from row 0 clears the whole screen, so it is all repainted.
        if (row_ == 0) allInvalid_ = true;
        EraseToLineEnd();
        for (int r = row_ + 1; r < rowCount_; ++r) LineAt(r).Clear(attribute_);
        MarkDirty(row_, 0);
        MarkDirty(rowCount_, colCount_);
        break;
    case 1:
        for (int r = 0; r <= row_; ++r) LineAt(r).Clear(attribute_);
        MarkDirty(0, 0);
        MarkDirty(row_, colCount_);
        break;
    case 2: ClearAll(); break;
    default: break;
    }
}

void TScreen::InsertChars(int n) {
    // When the inserted blanks reach the line end nothing is left to shift, and erasing to the end
    // gives the same line.
    if (n >= colCount_ - col_) {
        EraseToLineEnd();
        return;
    }
    TLine& line = LineAt(row_);
    // Copies from the right end backwards so each source is read before it is overwritten; cells
    // pushed past the last column are lost. Example: col 5, n 3, 80 columns: cells 5..76 move to
    // 8..79 and 5..7 become blanks.
    for (int c = colCount_ - 1; c >= col_ + n; --c) {
        line.Text[c] = line.Text[c - n];
        line.Attr[c] = line.Attr[c - n];
    }
    BlankCells(line, col_, col_ + n, attribute_);
    MarkDirty(row_, col_);
    MarkDirty(row_, colCount_ - 1);
}

void TScreen::DeleteChars(int n) {
    if (col_ >= colCount_) return;
    n = std::min(n, colCount_ - col_);
    TLine& line = LineAt(row_);
    for (int c = col_; c < colCount_ - n; ++c) {
        line.Text[c] = line.Text[c + n];
        line.Attr[c] = line.Attr[c + n];
    }
    // The vacated cells on the right take attr::Normal, not the current attribute.
    BlankCells(line, colCount_ - n, colCount_, attr::Normal);
    MarkDirty(row_, col_);
    MarkDirty(row_, colCount_);
}

void TScreen::EraseChars(int n) {
    if (col_ >= colCount_) return;
    n = std::min(n, colCount_ - col_);
    BlankCells(LineAt(row_), col_, col_ + n, attribute_);
    MarkDirty(row_, col_);
    MarkDirty(row_, col_ + n - 1);
}

// Lines shift only inside the region ending at regionBottom_; the cursor goes to column 0 and the
// whole view is marked for repainting.
void TScreen::InsertLines(int n) {
    col_ = 0;
    ClampRegion();
    if (row_ + n > regionBottom_) {
        for (int r = row_; r <= regionBottom_; ++r) LineAt(r).Clear(attribute_);
    } else {
        // Copied bottom-up so no line is overwritten before it has moved down by n.
        for (int r = regionBottom_; r >= row_ + n; --r) LineAt(r) = LineAt(r - n);
        for (int r = row_; r < row_ + n; ++r) LineAt(r).Clear(attribute_);
    }
    allInvalid_ = true;
}

void TScreen::DeleteLines(int n) {
    allInvalid_ = true;
    col_ = 0;
    ClampRegion();
    if (row_ + n > regionBottom_) {
        for (int r = row_; r <= regionBottom_; ++r) LineAt(r).Clear(attribute_);
    } else {
        // Copied top-down, the reverse of InsertLines, so each line moves up before its slot is
        // reused.
        for (int r = row_; r <= regionBottom_ - n; ++r) LineAt(r) = LineAt(r + n);
        for (int r = regionBottom_ - n + 1; r <= regionBottom_; ++r) LineAt(r).Clear(attribute_);
    }
}

}  // namespace norva
