// Terminal application: the colour grid.
#include "app/ui/dialogs/colorgrid.h"

#include <QMouseEvent>
#include <QPainter>

namespace norva {

// Starts with all sixteen cells black and cell 0 as the foreground. The minimum size gives each
// cell at least 20 by 20 pixels.
TColorGrid::TColorGrid(QWidget* parent) : QWidget(parent) {
    cells_.fill(Qt::black);
    setMinimumSize(8 * 20, 2 * 20);
    setCursor(Qt::PointingHandCursor);
}

void TColorGrid::SetCellColor(int index, const QColor& c) {
    // Out-of-range indexes are ignored without notice.
    if (index < 0 || index > 15) return;
    cells_[index] = c;
    update();
}

void TColorGrid::SetForegroundIndex(int index) {
    if (index < 0 || index > 15) return;
    fg_ = index;
    update();
}

QRect TColorGrid::CellRect(int index) const {
    // The widget is split by integer division into 8 columns and 2 rows, so leftover pixels at the
    // right and bottom belong to no cell. For example, at 165 by 41 each cell is 20 by 20, and
    // cell 9 starts at (20,20).
    const int w = width() / 8, h = height() / 2;
    return QRect((index % 8) * w, (index / 8) * h, w, h);
}

int TColorGrid::CellAt(const QPoint& p) const {
    for (int i = 0; i < 16; ++i)
        if (CellRect(i).contains(p)) return i;
    // Points in those leftover margins, or outside the widget, give -1.
    return -1;
}

void TColorGrid::paintEvent(QPaintEvent*) {
    QPainter p(this);
    for (int i = 0; i < 16; ++i) {
        const QRect r = CellRect(i).adjusted(2, 2, -2, -2);
        p.fillRect(r, cells_[i]);
        p.setPen(palette().color(QPalette::Mid));
        p.drawRect(r.adjusted(0, 0, -1, -1));
    }
    // The foreground cell carries an "FG" mark in a colour that shows on it.
    const QRect r = CellRect(fg_).adjusted(2, 2, -2, -2);
    // A lightness above 128 gets black text, anything else white.
    p.setPen(cells_[fg_].lightness() > 128 ? Qt::black : Qt::white);
    p.drawText(r, Qt::AlignCenter, QStringLiteral("FG"));
}

void TColorGrid::mousePressEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton) return;
    const int i = CellAt(e->position().toPoint());
    if (i < 0) return;
    SetForegroundIndex(i);
    emit clicked();
}

}  // namespace norva
