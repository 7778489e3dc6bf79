// Test support for the reader and its tabs under a window manager: the main window with
// its board tabs, the one reader, xdotool clicks on what a user clicks, and the filed
// articles read back by Python line by line.
#pragma once

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>

#include <algorithm>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/captureboard/boardsession.h"
#include "app/desktop/desktopkit.h"
#include "app/ui/tnform.h"
#include "common/hex.h"

extern desktopkit::Desktop* g_desktop;

namespace readerkit {

using namespace norva;
using desktopkit::Xdotool;

inline QString Num(int v) { return QString::number(v); }

inline QString Home() { return QString::fromStdString(ProgramFolder()); }

// A fresh program folder: no archive, no hand-over file, settings with every capture filed.
inline void FreshFolder(bool autoSave) {
    QDir(Home() + "archive").removeRecursively();
    for (const char* f : {"norva.str", "norva2zendrix.ini"}) QFile::remove(Home() + f);
    QFile ini(Home() + "norva.ini");
    if (ini.open(QIODevice::WriteOnly | QIODevice::Truncate))
        ini.write(autoSave ? "[FullRead]\r\nAutoSave=1\r\n" : "[FullRead]\r\nAutoSave=0\r\n");
}

inline size_t FileCount() { return QDir(Home() + "archive").entryList(QDir::Files).size(); }

// Every archive file, in the order written, read by Python: "A:N" when it holds article
// A's lines 1 to N in order and nothing else (blank lines aside), "mixed" otherwise.
inline std::string Filed(const char* codec = "cp950") {
    QProcess py;
    py.start("/usr/bin/python3",
             {"-c",
              "import os, re, sys\n"
              "d, codec = sys.argv[1], sys.argv[2]\n"
              "names = os.listdir(d) if os.path.isdir(d) else []\n"
              "names.sort(key=lambda f: (os.stat(os.path.join(d, f)).st_mtime_ns, f))\n"
              "out = []\n"
              "for f in names:\n"
              "    arts, nums, other = set(), [], 0\n"
              "    for raw in open(os.path.join(d, f), 'rb').read().split(b'\\r\\n'):\n"
              "        line = re.sub(rb'\\x1b\\[[0-9;]*m', b'', raw).decode(codec, 'replace').strip()\n"
              "        if not line:\n"
              "            continue\n"
              "        m = re.fullmatch('第(\\\\d+)篇 第(\\\\d+)行 text', line)\n"
              "        if not m:\n"
              "            other += 1\n"
              "            continue\n"
              "        arts.add(m.group(1))\n"
              "        nums.append(int(m.group(2)))\n"
              "    whole = len(arts) == 1 and other == 0 and nums == list(range(1, len(nums) + 1))\n"
              "    out.append('%s:%d' % (arts.pop(), len(nums)) if whole else 'mixed')\n"
              "print(' '.join(out))\n",
              Home() + "archive", codec});
    py.waitForFinished(30000);
    return py.readAllStandardOutput().trimmed().toStdString();
}

// The same, sorted (two tabs file in either order).
inline std::string FiledSorted(const char* codec = "cp950") {
    std::istringstream in(Filed(codec));
    std::vector<std::string> v;
    for (std::string t; in >> t;) v.push_back(t);
    std::sort(v.begin(), v.end());
    std::string out;
    for (const std::string& t : v) out += (out.empty() ? "" : " ") + t;
    return out;
}

// The user's click on a widget: its window raised and active first.
inline bool Click(QWidget* widget, QPoint at = QPoint(-1, -1)) {
    if (!widget) return false;
    QWidget* top = widget->window();
    Xdotool({"windowactivate", "--sync", Num(int(top->winId()))});
    if (!testkit::WaitFor([&] { return QApplication::activeWindow() == top; }, 10000)) return false;
    const QPoint p = widget->mapToGlobal(at.x() < 0 ? widget->rect().center() : at);
    Xdotool({"mousemove", "--sync", Num(p.x()), Num(p.y())});
    Xdotool({"click", "1"});
    return true;
}

// A click on a tab of the main window's strip; true once it is in front.
inline bool ClickTab(TTelnetForm& w, int index) {
    QTabBar* bar = w.TermPage()->tabBar();
    if (!Click(bar, bar->tabRect(index).center())) return false;
    return testkit::WaitFor([&] { return w.TermPage()->currentIndex() == index; }, 10000);
}

// A click on a button of the reader's tool bar.
inline bool ClickTool(TAnsiReadForm& r, QAction* a) { return Click(r.ToolBar1->widgetForAction(a)); }

// Keys typed into the main window (the terminal in front has the focus).
inline bool Type(TTelnetForm& w, const QString& keys) {
    Xdotool({"windowactivate", "--sync", Num(int(w.winId()))});
    if (!testkit::WaitFor([&] { return QApplication::activeWindow() == &w; }, 10000)) return false;
    Xdotool({"key", keys});
    return true;
}

// The main window on the screen, the reader beside it.
struct Program {
    paneltest::RecordingDesktop desk;
    std::vector<QString> errors;
    std::unique_ptr<TTelnetForm> w;
    std::unique_ptr<TAnsiReadForm> reader;

    explicit Program(bool autoSave = true) {
        TheDesktop().ShowError = [this](QWidget*, const QString&, const QString& text) { errors.push_back(text); };
        FreshFolder(autoSave);
        w = std::make_unique<TTelnetForm>(TheDesktop());
        w->move(0, 30);
        w->show();
        testkit::WaitFor([&] { return w->isVisible() && w->windowHandle()->isExposed(); }, 20000);
        reader = std::make_unique<TAnsiReadForm>();
    }
    ~Program() {
        for (int i = 0; w && i < w->TermPage()->count(); ++i)
            if (TTnEmulVTPanel* p = TTelnetForm::PanelOf(w->TermPage()->widget(i))) p->Abort();
    }
    // A new tab on the board (a tab of its own when the one in front is connected),
    // connected and on its list; the board's connection number conn.
    TTnEmulVTPanel* OpenTab(paneltest::FakeBoard& board, int conn, uint8_t charset = 136) {
        w->CurrentSite = paneltest::BoardSite(board.Port());
        w->CurrentSite.Charset = charset;
        w->ConnectSite();
        return OnList(board, conn);
    }
    TTnEmulVTPanel* OnList(paneltest::FakeBoard& board, int conn) {
        TTnEmulVTPanel* p = w->GetCurrentPanel();
        const bool ok = board.WaitFor([&] {
            return board.Of("CONNECT", conn).size() == 1 && p && !p->CaptureBusy() &&
                   IsArticleList(p->GetEmulator()->Screen, TBoardKind::Maple);
        });
        return ok ? p : nullptr;
    }
    bool Idle(TTnEmulVTPanel* p) const {
        return p && !p->CaptureBusy() && !reader->BatchBusy() && IsArticleList(p->GetEmulator()->Screen, TBoardKind::Maple);
    }
};

}  // namespace readerkit
