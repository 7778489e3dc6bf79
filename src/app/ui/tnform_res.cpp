// Terminal application: the main window's own pictures.
#include "app/ui/tnform_res.h"

#include <QPixmap>

#include <array>

static void InitNorvaResources() { Q_INIT_RESOURCE(norva); }

namespace norva {

namespace {

struct CursorFile {
    const char* file;
    int hotX, hotY;
};
// In screen cursor order 1..7; the hot spots are those the drawings were made for.
constexpr std::array<CursorFile, 7> kCursors{{
    {"crback", 3, 16}, {"crpgdn", 16, 26}, {"crpgup", 16, 5}, {"crhome", 16, 2},
    {"crend", 16, 29}, {"crup", 16, 3}, {"crdown", 16, 28},
}};

std::array<QCursor, 7>& Cursors() {
    static std::array<QCursor, 7> c;
    return c;
}

}  // namespace

void InitFormResources() {
    static bool done = false;
    if (!done) {
        InitNorvaResources();
        done = true;
    }
}

QIcon TabImage(TTabImage image) {
    InitFormResources();
    const int index = static_cast<int>(image);
    static const char* const kFiles[] = {"tab0-bbs", "tab1-other", nullptr, "tab3-opening", "tab4-closed",
                                         "tab5-message", "tab6-bbs-ssh", "tab7-other-ssh"};
    if (index < 0 || index > 7 || !kFiles[index]) return {};
    // One icon a picture for the program's life: every tab shows the same one. A new icon
    // at each change of a tab's state left its pixmaps in the toolkit's pixmap cache under
    // a key no later icon asks for, some kilobytes a connection.
    // Kept until the end, never destroyed after the application object.
    static QIcon* const icons = new QIcon[8];
    if (icons[index].isNull())
        icons[index] = QIcon(QStringLiteral(":/norva/icons/%1.xpm").arg(QLatin1String(kFiles[index])));
    return icons[index];
}

QIcon AppIcon(int index) {
    InitFormResources();
    return QIcon(index == 1 ? QStringLiteral(":/norva/icons/app1.xpm") : QStringLiteral(":/norva/icons/app0.xpm"));
}

void LoadScreenCursors() {
    InitFormResources();
    for (std::size_t i = 0; i < kCursors.size(); ++i) {
        QPixmap pm(QStringLiteral(":/norva/icons/%1.xpm").arg(QLatin1String(kCursors[i].file)));
        Cursors()[i] = pm.isNull() ? QCursor(Qt::ArrowCursor) : QCursor(pm, kCursors[i].hotX, kCursors[i].hotY);
    }
}

QCursor ScreenCursor(int number) {
    if (number < 1 || number > 7) return QCursor(Qt::ArrowCursor);
    if (Cursors()[number - 1].pixmap().isNull()) LoadScreenCursors();
    return Cursors()[number - 1];
}

}  // namespace norva
