// Shared views: cell-row painting with half-coloured Big5 pairs.
#include "shared/cellpaint.h"

#include <algorithm>

#include <QFontMetricsF>
#include <QString>

#include "platform/fonts/fontalias.h"
#include "shared/boxfigures.h"

namespace norva {
namespace {

// Bytes 0x20 to 0x7E; every other plain byte is drawn as a blank, so control bytes never reach the
// font.
bool Printable(unsigned char b) { return b >= 0x20 && b < 0x7F; }

// Painting state for one row; clip spans only the columns asked for, so pairs cut at either end
// are clipped to it.
struct Row {
    QPainter& p;
    QPoint origin;
    const CellGrid& g;
    std::span<const CellStyle> styles;
    QRect clip;  // the cells being painted
    QFontMetricsF metrics;

    // A box of width cells starting at column col, one row tall, in painter coordinates; cellWidth
    // 8, col 3 and width 2 give x = origin.x + 24, 16 pixels wide.
    QRect Cell(size_t col, int width = 1) const {
        return QRect(origin.x() + int(col) * g.cellWidth, origin.y(), width * g.cellWidth, g.lineHeight);
    }

    void Underline(size_t col) {
        const CellStyle& s = styles[col];
        if (!s.underline || s.hideGlyph) return;
        // One pixel under the baseline but kept inside the cell: ascent 12 in a 16-pixel row draws
        // at row 13, ascent 15 at row 15.
        const int y = origin.y() + std::min(g.ascent + 1, g.lineHeight - 1);
        const QRect c = Cell(col);
        p.fillRect(QRect(c.left(), y, c.width(), 1), s.fg);
    }

    void Text(const QRect& box, qreal x, const QString& s, const QColor& fg) {
        p.save();
        p.setClipRect(box & clip, Qt::IntersectClip);
        p.setPen(fg);
        p.drawText(QPointF(x, origin.y() + g.ascent), s);
        p.restore();
    }

    void Pair(size_t col, char32_t ch) {
        if (IsCellFigure(ch)) {
            // Lines and blocks from the cells' geometry, each half in its own colour.
            const QRect box = Cell(col, 2);
            // Each half is drawn over the full two-cell box but clipped to its own cell, so the
            // halves join as one figure in two colours.
            for (size_t k = col; k < col + 2; ++k)
                if (!styles[k].hideGlyph) DrawCellFigure(p, ch, box, Cell(k) & clip, styles[k].fg);
            Underline(col);
            Underline(col + 1);
            return;
        }
        const QString s = QString::fromUcs4(&ch, 1);
        const qreal gw = metrics.horizontalAdvance(s);
        const QRect box = Cell(col, 2);
        // Centred when narrower than the pair: box width 16 and advance 14 give x = left + 1; a
        // wider glyph starts at the left edge.
        const qreal x = box.left() + (gw < box.width() ? (box.width() - gw) / 2 : 0);
        const CellStyle& a = styles[col];
        const CellStyle& b = styles[col + 1];
        // With the same colour and blink phase in both halves the glyph is drawn once over both
        // cells; otherwise each half is drawn from the same x, clipped to its cell, so the halves
        // line up.
        if (a.fg == b.fg && a.hideGlyph == b.hideGlyph) {
            if (!a.hideGlyph) Text(box, x, s, a.fg);
        } else {
            if (!a.hideGlyph) Text(Cell(col), x, s, a.fg);
            if (!b.hideGlyph) Text(Cell(col + 1), x, s, b.fg);
        }
        Underline(col);
        Underline(col + 1);
    }
};

}  // namespace

QFont CellFont(const QFont& font) {
    QFont f = font;
    f.setFamilies({ResolveFontFamily(font.family())});
    f.setStyleHint(QFont::TypeWriter, QFont::PreferDefault);
    f.setFixedPitch(true);
    f.setKerning(false);
    f.setStyleStrategy(QFont::NoAntialias);
    return f;
}

void PaintCellRow(QPainter& p, QPoint origin, const CellGrid& g, std::string_view bytes,
                  std::span<const CellStyle> styles, int fromCol, int toCol, CodePage cp) {
    // Only bytes that have a style are painted; columns past either length are dropped.
    const int n = static_cast<int>(std::min(bytes.size(), styles.size()));
    fromCol = std::max(fromCol, 0);
    toCol = std::min(toCol, n);
    if (fromCol >= toCol) return;

    // Neighbouring cells with one background are filled as a single rectangle.
    for (int c = fromCol; c < toCol;) {
        int j = c + 1;
        while (j < toCol && styles[size_t(j)].bg == styles[size_t(c)].bg) ++j;
        p.fillRect(QRect(origin.x() + c * g.cellWidth, origin.y(), (j - c) * g.cellWidth, g.lineHeight),
                   styles[size_t(c)].bg);
        c = j;
    }

    Row row{p, origin, g, styles,
            QRect(origin.x() + fromCol * g.cellWidth, origin.y(), (toCol - fromCol) * g.cellWidth, g.lineHeight),
            QFontMetricsF(p.font())};
    // The walk starts at column 0, not fromCol, so lead and trail bytes pair the same way however
    // the row is cut.
    size_t i = 0;
    const auto end = size_t(toCol);
    while (i < end) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        // The trail is looked for up to n, not toCol, so a pair cut by toCol is still decoded.
        if (IsLeadByte(b) && i + 1 < size_t(n)) {
            // A pair is drawn when its second cell reaches fromCol: with fromCol 5 a pair starting
            // at 4 is drawn, one starting at 3 is not.
            if (int(i) + 2 > fromCol)
                row.Pair(i, DecodePair(b, static_cast<unsigned char>(bytes[i + 1]), cp));
            i += 2;
            continue;
        }
        if (int(i) < fromCol) {
            ++i;
            continue;
        }
        if (IsLeadByte(b)) {  // a lead byte with nothing after it
            const char32_t r = kReplacementChar;
            if (!styles[i].hideGlyph) row.Text(row.Cell(i), row.Cell(i).left(), QString::fromUcs4(&r, 1), styles[i].fg);
            row.Underline(i);
            ++i;
            continue;
        }
        // A run of plain bytes of one style.
        size_t j = i + 1;
        // Runs longer than one byte only when the font's ASCII advance matches the grid; otherwise
        // each byte is its own run in its own cell.
        if (g.asciiFixed)
            while (j < end && !IsLeadByte(static_cast<unsigned char>(bytes[j])) && styles[j] == styles[i]) ++j;
        if (!styles[i].hideGlyph) {
            QString s;
            s.reserve(int(j - i));
            for (size_t k = i; k < j; ++k) {
                const auto c = static_cast<unsigned char>(bytes[k]);
                s += Printable(c) ? QChar(c) : QChar(' ');
            }
            const QRect box = row.Cell(i, int(j - i));
            p.setPen(styles[i].fg);
            if (g.asciiFixed) {
                p.drawText(QPointF(box.left(), origin.y() + g.ascent), s);
            } else {
                row.Text(box, box.left(), s, styles[i].fg);
            }
        }
        for (size_t k = i; k < j; ++k) row.Underline(k);
        i = j;
    }
}

}  // namespace norva
