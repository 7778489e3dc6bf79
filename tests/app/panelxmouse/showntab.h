// The panel under a user's hand on the test's X server: a tab on the scripted board shown
// and exposed, xdotool's pointer and keys, xclip's clipboard, the screen's pictures.
#pragma once

#include <gtest/gtest.h>

#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QProcess>
#include <QScreen>

#include "app/panelmsg/session.h"
#include "common/boardscreen.h"
#include "common/editsite.h"
#include "common/xdisplay.h"
#include "platform/xclipboard/xpeer.h"

namespace panelx {

using namespace norva;
using norva::test::PutBytes;

inline bool HaveHand() { return HaveXclip() && HaveBoard() && QFile::exists(QStringLiteral("/usr/bin/xdotool")); }

inline void Xdotool(const QStringList& args) {
    QProcess p;
    p.start(QStringLiteral("/usr/bin/xdotool"), args);
    p.waitForFinished(10000);
}

// Counts the events of one type a widget receives (a wheel notch, a button's release), so
// that a test waits for its input to have been handled even where it changes nothing.
class EventCount : public QObject {
public:
    EventCount(QWidget* w, QEvent::Type type) : type_(type) { w->installEventFilter(this); }
    int Count() const { return count_; }
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == type_) ++count_;
        return false;
    }

private:
    QEvent::Type type_;
    int count_ = 0;
};

// A tab on the scripted board, shown and exposed, its screen replaced by the given rows.
struct ShownTab : BoardTab {
    explicit ShownTab(int charset = 136) : BoardTab("messages") {
        testsite::EditSite(panel, [charset](TSiteRecord& r) { r.Charset = charset; });
    }
    bool OpenWith(const std::string& rows) {
        if (!Open() || !QTest::qWaitForWindowExposed(&panel, testkit::kWindowShownMs)) return false;
        TTnEmulVT* term = panel.GetEmulator();
        // A marker in the last cell written tells when the screen is all there.
        board.Command("send " + QByteArray::fromStdString("\x1b[2J" + rows + PutBytes(23, 79, "#")).toHex().toStdString());
        return Wait([&] { return term->Screen.LineAt(23).Text[79] == '#'; });
    }
    // Opened with a scroll-back of 200 rows (a board tab, or a Unix one when !board) and
    // 60 numbered lines sent, so the older ones are in the scroll-back.
    bool OpenScrolledBack(bool board) {
        testsite::EditSite(panel, [board](TSiteRecord& r) {
            if (!board) r.IsBBS = 0;
            r.NoScrollBar = 0;
            r.BackRows = 200;
        });
        std::string lines;
        for (int i = 0; i < 60; ++i) lines += "line " + std::to_string(i) + "\r\n";
        return OpenWith(lines);
    }
    // The screen pixel at the centre of a cell, left of it by dx.
    QPoint Global(int row, int col, int dx = 0) const { return panel.GetEmulator()->mapToGlobal(Cell(row, col) + QPoint(dx, 0)); }
    static QStringList Move(const QPoint& p) { return {"mousemove", QString::number(p.x()), QString::number(p.y())}; }
    // Press in one cell, move within it (the drag is captured on the first move) and to
    // the other: each step is waited for, so no motion is merged away.
    void Drag(int fromRow, int fromCol, int toRow, int toCol) {
        TTnEmulVT* term = panel.GetEmulator();
        Xdotool(Move(Global(fromRow, fromCol)) << "mousedown" << "1");
        Xdotool(Move(Global(fromRow, fromCol, 1)));
        Wait([&] { return term->Captured(); }, 5000);
        Xdotool(Move(Global(toRow, toCol)));
        // The selection reaches the pointer's column (its right edge is that column's left).
        Wait([&] { return term->Selection().Top != -1 && term->PixelToCol(term->Selection().Right) == toCol; }, 5000);
    }
    void Release() {
        TTnEmulVT* term = panel.GetEmulator();
        Xdotool({"mouseup", "1"});
        Wait([&] { return !term->ButtonDown(); }, 5000);
    }
    // Whether the cell at (row, col) shows inverted: most of its pixels white on a black screen.
    bool Inverted(const QImage& img, int row, int col) const {
        const TRect r = panel.GetEmulator()->Geo().CellRect(row, col);
        const int il = panel.GetEmulator()->InternalLeading();
        int white = 0, all = 0;
        for (int y = r.Top + il; y < r.Bottom + il; ++y)
            for (int x = r.Left; x < r.Right; ++x, ++all) white += img.pixel(x, y) == qRgb(255, 255, 255);
        return white * 2 > all;
    }
};

inline std::string Clipboard(const char* type = nullptr) {
    QStringList args{"-o", "-selection", "clipboard"};
    if (type) args << "-t" << type;
    return Xclip(args);
}

// The screen as the user sees it once the window has painted what changed.
inline bool SavePicture(QWidget* window, const QString& name) {
    window->repaint();
    QScreen* s = QGuiApplication::primaryScreen();
    return s && s->grabWindow(0).save(QStringLiteral(NORVA_BIN_DIR "/") + name);
}

}  // namespace panelx
