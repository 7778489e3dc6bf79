// Terminal application UI: the board navigation's cursors: the program's cursor pictures, else drawn arrows.
#include "app/ui/navcursors.h"

#include <array>
#include <optional>

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include "app/model/mousenav.h"
#include "app/ui/tnform_res.h"

namespace norva {
namespace {

std::array<std::optional<QCursor>, 8>& Made() {
    static std::array<std::optional<QCursor>, 8> cursors;
    return cursors;
}

// A 24-pixel arrow pointing left (angle 180), up (90) or down (270), with a bar at its
// tip for home/end and a second head for the page cursors.
QCursor Drawn(int kind) {
    QPixmap pm(24, 24);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.translate(12, 12);
    int angle = 90;
    bool bar = false, twice = false;
    switch (kind) {
    case navcursor::Back: angle = 180; break;
    case navcursor::PageDown: angle = 270; twice = true; break;
    case navcursor::PageUp: angle = 90; twice = true; break;
    case navcursor::Home: angle = 90; bar = true; break;
    case navcursor::End: angle = 270; bar = true; break;
    case navcursor::Up: angle = 90; break;
    case navcursor::Down: angle = 270; break;
    default: break;
    }
    p.rotate(90 - angle);  // drawn pointing up
    QPainterPath head;
    head.moveTo(0, -10);
    head.lineTo(7, -2);
    head.lineTo(-7, -2);
    head.closeSubpath();
    QPainterPath shape = head;
    if (twice) shape.addPath(head.translated(0, 6));
    shape.addRect(-2, -2, 4, 12);
    if (bar) shape.addRect(-8, -12, 16, 2);
    p.setPen(QPen(Qt::white, 1.5));
    p.setBrush(Qt::black);
    p.drawPath(shape);
    p.end();
    return QCursor(pm, 12, 12);
}

}  // namespace

QCursor NavCursor(int kind) {
    if (kind == navcursor::Hand) return QCursor(Qt::PointingHandCursor);
    if (kind == navcursor::IBeam) return QCursor(Qt::IBeamCursor);
    if (kind < 1 || kind > 7) return QCursor(Qt::ArrowCursor);
    std::optional<QCursor>& c = Made()[static_cast<size_t>(kind)];
    if (!c) {
        // The screen cursors 1..7 are the same figures, in the same order, as pictures.
        const QCursor picture = ScreenCursor(kind);
        c = picture.pixmap().isNull() ? Drawn(kind) : picture;
    }
    return *c;
}

}  // namespace norva
