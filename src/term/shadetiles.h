// Terminal control widget: dotted shading figures (codes 176..178) drawn from cached cell images.
//
// A shading figure is dozens of one- or two-pixel dots per cell. Each finished cell is
// kept as an image per (code, cell size, row phase, pen, background) and drawn with one
// blit; its pixels are exactly those of LineGlyphSpans over the background. The dot
// pattern depends on x within the cell and on the absolute y, so the row phase is the
// cell top modulo the pattern's period.
#pragma once

#include <QHash>
#include <QImage>

#include <cstdint>
#include <utility>

#include "term/renderplan.h"

class QPainter;

namespace norva {

class TShadeTiles {
public:
    static bool IsShade(std::uint8_t code) { return code >= 176 && code <= 178; }
    // Draws the shading figure `code` in r: background bg, dots in pen. Returns false and
    // draws nothing for other codes, empty or huge cells, cells reaching above y 0, and
    // painters that scale.
    bool Draw(QPainter& p, std::uint8_t code, const TRect& r, TRgb pen, TRgb bg);
    // The cell image Draw blits at (r.Left, r.Top); null where Draw refuses.
    QImage Tile(std::uint8_t code, const TRect& r, TRgb pen, TRgb bg);
    void Clear() { tiles_.clear(); }
    qsizetype Size() const { return tiles_.size(); }

private:
    QHash<std::pair<quint64, quint32>, QImage> tiles_;
};

}  // namespace norva
