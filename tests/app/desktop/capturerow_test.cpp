// The right-clicked row under a window manager, driven by xdotool: the tab menu's 全文下載
// takes the pressed row's article, and only that command does. Every later command (the
// reader's 下一篇, 上一篇, 連續下載, 同主題下載, a ZModem capture) starts from the cursor's
// entry, and so does one after the menu was closed with Escape. The filed articles are
// read back by Python, the keys from the board's log.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMenu>
#include <QProcess>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>

#include <functional>

#include "app/captureboard/boardsession.h"
#include "app/ui/tnform.h"
#include "common/editsite.h"
#include "common/hex.h"
#include "desktopkit.h"
#include "net/telnet/tncnx.h"

using namespace norva;
using desktopkit::Xdotool;

extern desktopkit::Desktop* g_desktop;

namespace {

QString Num(int v) { return QString::number(v); }

// The articles filed in archive/, in the order they were written: the number of the
// article each holds (its first "第N篇"), read by Python.
std::string FiledArticles() {
    QProcess py;
    py.start("/usr/bin/python3",
             {"-c",
              "import os, re, sys\n"
              "d = sys.argv[1]\n"
              "names = os.listdir(d) if os.path.isdir(d) else []\n"
              "names.sort(key=lambda f: (os.stat(os.path.join(d, f)).st_mtime_ns, f))\n"
              "out = []\n"
              "for f in names:\n"
              "    m = re.search('第(\\\\d+)篇', open(os.path.join(d, f), 'rb').read().decode('cp950', 'replace'))\n"
              "    out.append(m.group(1) if m else '?')\n"
              "print(' '.join(out))\n",
              QString::fromStdString(ProgramFolder() + "archive")});
    py.waitForFinished(30000);
    return py.readAllStandardOutput().trimmed().toStdString();
}

size_t FileCount() {
    return QDir(QString::fromStdString(ProgramFolder() + "archive")).entryList(QDir::Files).size();
}

enum class Close { FullRead, Escape };

struct Later {
    const char* what;
    Close menu;                       // how the right-click's menu was closed
    bool zmodem;                      // a ZModem site: the board sends the article by sz
    std::vector<std::function<void(TAnsiReadForm&)>> presses;  // the user's commands, in order
    size_t files;                     // archive files once done (the menu's capture included)
    const char* filed;                // their articles, in order ("" on a ZModem site)
};

}  // namespace

TEST(DesktopCaptureRow, TheRightClickedRowBelongsToTheMenusCommandAlone) {
    if (!g_desktop->Ok()) GTEST_SKIP() << "needs Xvfb, openbox, trayer and xdotool";
    if (!boardtest::HaveBoard()) GTEST_SKIP() << "no /usr/bin/python3";
    using Press = std::function<void(TAnsiReadForm&)>;
    const Press next = [](TAnsiReadForm& r) { r.acNext->trigger(); };
    const Press prior = [](TAnsiReadForm& r) { r.acPrior->trigger(); };
    const Press batch = [](TAnsiReadForm& r) { r.mnNext20->trigger(); };
    const Press subject = [](TAnsiReadForm& r) { r.mnThread->trigger(); };
    const Later cases[] = {
        // Entry 3 is right-clicked and taken; then from the cursor, which is on entry 3.
        {"下一篇 twice", Close::FullRead, false, {next, next}, 3, "3 4 5"},
        {"上一篇 twice", Close::FullRead, false, {prior, prior}, 3, "3 2 1"},
        {"連續下載 2", Close::FullRead, false, {batch}, 3, "3 4 5"},
        // The same subject: the cursor's entry (4) first, then the search's next (5).
        {"下一篇, then 同主題下載 2", Close::FullRead, false, {next, subject}, 4, "3 4 4 5"},
        // The reader shows entry 1; nothing is taken from the menu: the batch starts below
        // the cursor's entry 1.
        {"Escape, then 連續下載 2", Close::Escape, false, {batch}, 3, "1 2 3"},
        {"ZModem, then 下一篇 twice", Close::FullRead, true, {next, next}, 3, ""},
    };
    for (const Later& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.zmodem && !QFile::exists("/usr/bin/sz")) {
            std::fprintf(stderr, "skipped without lrzsz: %s\n", c.what);
            continue;
        }
        paneltest::RecordingDesktop desk;
        desk.Dialog = [](QDialog* d) {
            if (auto* spin = d->findChild<QSpinBox*>("edMaxThread")) spin->setValue(2);
            return int(QDialog::Accepted);
        };
        std::vector<QString> errors;
        TheDesktop().ShowError = [&](QWidget*, const QString&, const QString& text) { errors.push_back(text); };
        const QString home = QString::fromStdString(ProgramFolder());
        QFile::remove(home + "norva.str");
        QFile::remove(home + "norva2zendrix.ini");
        QDir(home + "archive").removeRecursively();
        {
            QFile ini(home + "norva.ini");
            ASSERT_TRUE(ini.open(QIODevice::WriteOnly | QIODevice::Truncate));
            ini.write("[Mouse]\r\nOn=1\r\n[FullRead]\r\nAutoSave=1\r\n");  // every capture is filed
        }
        QTemporaryDir dir;
        QString options = "kind=0,pages=1,articles=6";
        if (c.zmodem) {
            QFile f(dir.filePath("article.txt"));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(boardtest::B5("第9篇 ZModem").c_str());
            f.close();
            options += ",zmodem=" + f.fileName();
        }
        paneltest::FakeBoard board("articles", "big5", {"--board", options});
        ASSERT_GT(board.Port(), 0);
        TTelnetForm w{TheDesktop()};
        w.show();
        ASSERT_TRUE(testkit::WaitFor([&] { return w.isVisible() && w.windowHandle()->isExposed(); }, 20000));
        TAnsiReadForm reader;
        w.CurrentSite = paneltest::BoardSite(board.Port());
        w.CurrentSite.ZModem = c.zmodem ? 1 : 0;
        w.ConnectSite();
        QPointer<TTnEmulVTPanel> panel = w.GetCurrentPanel();
        ASSERT_TRUE(panel);
        // No capture, batch or transfer runs.
        auto idle = [&] {
            return panel && !panel->CaptureBusy() && !reader.BatchBusy() && !panel->ArchiveBound() &&
                   panel->GetEmulator()->TelnetCnx()->FilterState() == fsIdle;
        };
        auto listIdle = [&] { return idle() && IsArticleList(panel->GetEmulator()->Screen, TBoardKind::Maple); };
        ASSERT_TRUE(board.WaitFor([&] { return listIdle() && panel->IsMouseOpOn(); }));
        if (c.menu == Close::Escape) {
            // The reader is up from the tool bar's 全文下載 of the cursor's entry 1.
            ASSERT_TRUE(w.RunAction(Act::acFullRead2));
            ASSERT_TRUE(board.WaitFor([&] { return listIdle() && FileCount() == 1; }, 30000));
            ASSERT_EQ(reader.Panel, panel);
            // Back to the main window, which the reader covers.
            Xdotool({"windowactivate", "--sync", Num(int(w.winId()))});
            ASSERT_TRUE(testkit::WaitFor([&] { return QApplication::activeWindow() == &w; }, 10000));
        }

        // The right press on row 5, the list's third entry; the menu opens there.
        const TTermGeometry& g = panel->GetEmulator()->Geo();
        const QPoint at = panel->GetEmulator()->mapToGlobal(QPoint(g.ColX[30] + g.MarginLeft + 1, g.RowYAt(5) + g.MarginTop + 1));
        Xdotool({"mousemove", "--sync", Num(at.x()), Num(at.y())});
        Xdotool({"mousedown", "3"});
        QMenu* menu = w.PopupMenu1();
        ASSERT_TRUE(testkit::WaitFor([&] { return menu->isVisible(); }, 10000)) << "the tab menu opens";
        Xdotool({"mouseup", "3"});
        size_t sz = 0;  // transfers the board made
        if (c.menu == Close::Escape) {
            Xdotool({"key", "Escape"});
        } else if (menu->isVisible()) {
            QAction* fullRead = w.ActionOf(Act::acFullRead);
            const QPoint item = menu->mapToGlobal(menu->actionGeometry(fullRead).center());
            Xdotool({"mousemove", "--sync", Num(item.x()), Num(item.y())});
            Xdotool({"click", "1"});
            sz = 1;
        }
        // The menu is gone, and what its closing queued has run (the user's next command
        // comes after it).
        ASSERT_TRUE(testkit::WaitFor([&] { return !menu->isVisible(); }, 10000));
        bool fence = false;
        QTimer::singleShot(0, &w, [&] { fence = true; });
        ASSERT_TRUE(testkit::WaitFor([&] { return fence; }, 10000));
        ASSERT_TRUE(board.WaitFor([&] {
            return listIdle() && FileCount() == 1 &&
                   board.Of("SZEND").size() == (c.zmodem ? sz : 0);
        }, 30000)) << "the menu's capture ends";
        const std::string before = board.Received();
        if (c.menu == Close::FullRead) {
            EXPECT_NE(before.find(c.zmodem ? "\x1b[B\x1b[B\x19y\r\r" : "\x1b[B\x1b[B\r"), std::string::npos)
                << "the menu's 全文下載 went down to the pressed row";
        }

        // The later commands, each from the list and run to its end. (The same-subject
        // search ends in the article it found, which this board opens with the search's
        // Enter.)
        for (size_t press = 0; press < c.presses.size(); ++press) {
            ASSERT_TRUE(board.WaitFor(listIdle, 30000)) << "press " << press;
            const size_t had = FileCount();
            c.presses[press](reader);
            ASSERT_TRUE(board.WaitFor([&] {
                return idle() && FileCount() > had &&
                       (!c.zmodem || board.Of("SZEND").size() > sz);
            }, 60000)) << "press " << press << ": " << FileCount() << " files; panel " << (reader.Panel == panel) << " list "
                       << IsArticleList(panel->GetEmulator()->Screen, TBoardKind::Maple) << " state " << int(panel->GetCaptureState())
                       << " zmodem " << int(panel->GetSite().ZModem) << "; the board got "
                       << testhex::Hex(board.Received());
            sz = board.Of("SZEND").size();
        }
        EXPECT_EQ(FileCount(), c.files);
        if (*c.filed) {
            EXPECT_EQ(FiledArticles(), c.filed);
        }
        const std::string after = board.Received().substr(before.size());
        EXPECT_EQ(after.find("\x1b[A"), std::string::npos) << "no move back to the right-clicked row";
        EXPECT_EQ(after.find("\x1b[B"), std::string::npos) << "no move back to the right-clicked row";
        EXPECT_TRUE(errors.empty()) << errors.front().toStdString();
        if (panel) panel->Abort();
    }
}
