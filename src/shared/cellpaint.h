// Shared views: painting one row of byte cells, Big5 pairs drawn across their two cells.
//
// Every byte is one cell of a fixed grid. A byte of 0x80 or more and the byte after it
// are one double-width glyph, centred over both cells (as the terminal places it); when the two cells differ in
// colour (board art colours the halves of one character apart), each half of the glyph
// is drawn clipped to its own cell in its own colour. Decoding happens here, at the
// glyph, never before: a lone lead byte or a pair that does not map shows U+FFFD.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include <QColor>
#include <QFont>
#include <QPainter>

#include "platform/codepage.h"

namespace norva {

struct CellStyle {
    QColor fg, bg;
    bool underline = false;
    bool hideGlyph = false;  // blink off phase: only the background shows
    bool operator==(const CellStyle&) const = default;
};

struct CellGrid {
    int cellWidth = 8;
    int lineHeight = 16;
    int ascent = 12;  // baseline from the top of the cell
    // Every printable ASCII byte of the painter's font advances exactly cellWidth, so a
    // run of them may be drawn as one string.
    bool asciiFixed = false;
};

// The face cells are drawn in, taken as the terminal takes its own: the family resolved
// through the alias table (a Windows face name becomes the stand-in installed here), fixed
// pitch preferred, no kerning, crisp glyphs. Its "0" is the cell width, so with a CJK face
// a Big5 pair fills its two cells.
QFont CellFont(const QFont& font);

// Paints the cells [fromCol, toCol) of a row whose top-left corner is origin (column
// 0 there). styles has one entry per byte of bytes. Pairs are found from the start of
// the row, so a pair cut by fromCol or toCol is still drawn whole (clipped).
void PaintCellRow(QPainter& p, QPoint origin, const CellGrid& grid, std::string_view bytes,
                  std::span<const CellStyle> styles, int fromCol, int toCol,
                  CodePage cp = CodePage::Big5);

}  // namespace norva
