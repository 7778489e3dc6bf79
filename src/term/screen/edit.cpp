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

void TScreen::EraseToLineEnd() {
    BlankCells(LineAt(Row), Col, colCount_, Attribute);
    MarkDirty(Row, Col);
    MarkDirty(Row, colCount_);
}

void TScreen::EraseDisplay(int n) {
    switch (n) {
    case 0:
        Attribute = ResetValue();
        Reverse = false;
        if (Row == 0) AllInvalid = true;
        EraseToLineEnd();
        for (int r = Row + 1; r < rowCount_; ++r) LineAt(r).Clear(Attribute);
        MarkDirty(Row, 0);
        MarkDirty(rowCount_, colCount_);
        break;
    case 1:
        for (int r = 0; r <= Row; ++r) LineAt(r).Clear(Attribute);
        MarkDirty(0, 0);
        MarkDirty(Row, colCount_);
        break;
    case 2: ClearAll(); break;
    default: break;
    }
}

void TScreen::InsertChars(int n) {
    if (n >= colCount_ - Col) {
        EraseToLineEnd();
        return;
    }
    TLine& line = LineAt(Row);
    for (int c = colCount_ - 1; c >= Col + n; --c) {
        line.Text[c] = line.Text[c - n];
        line.Attr[c] = line.Attr[c - n];
    }
    BlankCells(line, Col, Col + n, Attribute);
    MarkDirty(Row, Col);
    MarkDirty(Row, colCount_ - 1);
}

void TScreen::DeleteChars(int n) {
    if (Col >= colCount_) return;
    n = std::min(n, colCount_ - Col);
    TLine& line = LineAt(Row);
    for (int c = Col; c < colCount_ - n; ++c) {
        line.Text[c] = line.Text[c + n];
        line.Attr[c] = line.Attr[c + n];
    }
    BlankCells(line, colCount_ - n, colCount_, attr::Normal);
    MarkDirty(Row, Col);
    MarkDirty(Row, colCount_);
}

void TScreen::EraseChars(int n) {
    if (Col >= colCount_) return;
    n = std::min(n, colCount_ - Col);
    BlankCells(LineAt(Row), Col, Col + n, Attribute);
    MarkDirty(Row, Col);
    MarkDirty(Row, Col + n - 1);
}

void TScreen::InsertLines(int n) {
    Col = 0;
    ClampRegion();
    if (Row + n > RegionBottom) {
        for (int r = Row; r <= RegionBottom; ++r) LineAt(r).Clear(Attribute);
    } else {
        for (int r = RegionBottom; r >= Row + n; --r) LineAt(r) = LineAt(r - n);
        for (int r = Row; r < Row + n; ++r) LineAt(r).Clear(Attribute);
    }
    AllInvalid = true;
}

void TScreen::DeleteLines(int n) {
    AllInvalid = true;
    Col = 0;
    ClampRegion();
    if (Row + n > RegionBottom) {
        for (int r = Row; r <= RegionBottom; ++r) LineAt(r).Clear(Attribute);
    } else {
        for (int r = Row; r <= RegionBottom - n; ++r) LineAt(r) = LineAt(r + n);
        for (int r = RegionBottom - n + 1; r <= RegionBottom; ++r) LineAt(r).Clear(Attribute);
    }
}

}  // namespace norva
