// Shared views: box-drawing, block and corner-triangle characters drawn from the cell's geometry.
//
// A font draws these characters to its own design size, so at other sizes (and in the
// cells a zoom stretches) their lines stop short of the cell's edges or poke past them,
// and a board's frames show ticks and gaps. Drawn here instead, every arm of a line runs
// to the cell's edge at the same place in every cell of the same height (the middle, in
// a weight that grows with the row height), blocks fill exact fractions of the cell, and
// the triangles run corner to corner, so neighbouring cells meet at every size. A Big5
// character is drawn over its two cells as one box.
#pragma once

#include <QColor>
#include <QRect>

#include <vector>

class QPainter;

namespace norva {

// Whether c is drawn from the cell's geometry: U+2500..U+259F and the four corner
// triangles U+25E2..U+25E5. Rounded corners are drawn square, dashed lines solid.
bool IsCellFigure(char32_t c);

// The width of a light line in a row of height h pixels (heavy lines are twice that).
int FigureLineWeight(int h);

// The figure of c in a box of w x h pixels with its origin at (0, 0), as rectangles to
// fill with the ink; none when c is no figure or the box is empty.
std::vector<QRect> CellFigureRects(char32_t c, int w, int h);

// Draws the figure of c over box in ink, clipped to clip (the cells being painted, which
// may be one half of a pair's box). False, and nothing drawn, when c is no figure.
bool DrawCellFigure(QPainter& p, char32_t c, const QRect& box, const QRect& clip, const QColor& ink);

}  // namespace norva
