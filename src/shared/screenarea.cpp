// Shared units: windows placed on the screen through Qt.
#include "shared/screenarea.h"

#include <algorithm>

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace norva {

TScreenRect ScreenAreaAt(int x, int y) {
    QScreen* s = QGuiApplication::screenAt(QPoint(x, y));
    if (!s) s = QGuiApplication::primaryScreen();
    if (!s) return {};
    const QRect a = s->availableGeometry();
    return {a.left(), a.top(), a.width(), a.height()};
}

void PlaceWindow(QWidget* window, const TScreenRect& stored, bool takeSize, int minWidth, int minHeight) {
    const TScreenRect area = ScreenAreaAt(stored.Left, stored.Top);
    TScreenRect place = stored;
    if (!takeSize) {
        place.Width = window->width();
        place.Height = window->height();
    }
    if (area.Width > 0 && area.Height > 0) {
        // What the frame adds around the client area; nothing while the window manager
        // has not framed the window yet.
        const int fw = std::max(0, window->frameGeometry().width() - window->width());
        const int fh = std::max(0, window->frameGeometry().height() - window->height());
        const TScreenRect frame = FitToScreen({place.Left, place.Top, place.Width + fw, place.Height + fh}, area,
                                              minWidth + fw, minHeight + fh);
        place = {frame.Left, frame.Top, std::max(1, frame.Width - fw), std::max(1, frame.Height - fh)};
    }
    if (takeSize) window->resize(place.Width, place.Height);
    window->move(place.Left, place.Top);
}

}  // namespace norva
