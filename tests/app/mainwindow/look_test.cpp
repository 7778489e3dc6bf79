// The main window as a user sees it: a board tab and a shell tab connected to loopback
// hosts and a closed tab; pixels of the tab images and the board's colours are probed,
// and the picture is saved beside the test's files (mainwindow.png) to be looked at.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QPointer>
#include <QTabBar>
#include <QTabWidget>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/model/book.h"
#include "app/model/global.h"
#include "app/session/tnemulvtpanel.h"
#include "app/ui/tnform.h"
#include "common/qtwait.h"
#include "common/sitemaker.h"
#include "platform/qcodepage.h"
#include "platform/files.h"
#include "term/tnemulvt.h"

using namespace norva;

namespace {

// A host on loopback that greets every caller with a fixed screen.
struct ScreenHost {
    QTcpServer server;
    std::string screen;
    explicit ScreenHost(std::string s) : screen(std::move(s)) {
        server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&server, &QTcpServer::newConnection, [this] {
            while (QTcpSocket* c = server.nextPendingConnection()) c->write(screen.data(), qint64(screen.size()));
        });
    }
};

std::string BoardScreen() {
    std::string s = "\x1b[2J\x1b[1;1H\x1b[1;37;44m";
    s += UnicodeToBig5(QStringLiteral("  【 測試站 】  歡迎光臨                                                        "));
    s += "\x1b[m\r\n\r\n";
    const char* colours[] = {"41", "42", "43", "44", "45", "46", "47"};
    for (const char* c : colours) s += std::string("\x1b[") + c + "m      ";
    s += "\x1b[m\r\n\r\n";
    s += "\x1b[1;33m" + UnicodeToBig5(QStringLiteral("    (A)nnounce   精華公佈欄")) + "\r\n";
    s += "\x1b[1;32m" + UnicodeToBig5(QStringLiteral("    (F)avorite   我的最愛")) + "\r\n";
    s += "\x1b[1;36m" + UnicodeToBig5(QStringLiteral("    (M)ail       私人信件")) + "\r\n";
    s += "\x1b[0;37m" + UnicodeToBig5(QStringLiteral("    (G)oodbye    離開，再見")) + "\r\n";
    return s;
}

TSiteRecord Site(const std::string& name, quint16 port, bool bbs) {
    TSiteRecord defaults;
    InitSiteRecord(defaults);
    TSiteRecord rec = testsite::Site(name, "127.0.0.1", std::to_string(port), defaults);
    rec.IsBBS = bbs;
    if (!bbs) {
        rec.NoScrollBar = 0;
        rec.BackRows = 512;
        rec.KeyMode = 0;
        rec.TermType = "vt100";
        rec.ColorScheme = 1;
        rec.AutoWrap = 1;
    }
    rec.AutoLogin = 0;
    rec.UseSSH = 0;
    rec.UseProxy = 0;
    return rec;
}

// Whether the picture of tab i holds a pixel of that colour.
bool TabHolds(QTabBar* bar, const QImage& shot, int i, const char* colour) {
    const QRect r(bar->mapTo(bar->window(), bar->tabRect(i).topLeft()), bar->tabRect(i).size());
    const QRgb want = QColor(colour).rgb();
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if (shot.pixel(x, y) == want) return true;
    return false;
}

TEST(MainWindowLook, BoardShellAndClosedTabs) {
    for (const char* f : {"norva.ini", "norva.str"}) QFile::remove(QString::fromStdString(ProgramFolder() + f));
    ScreenHost board(BoardScreen()), shell("\x1b[2J\x1b[1;1Hlogin: ");
    TAddressBook book;
    const std::string boardName = UnicodeToBig5(QStringLiteral("測試站"));
    book.AddTreeNode(boardName, book.FirstNode(), Site(boardName, board.server.serverPort(), true));
    book.AddTreeNode("shell", book.FirstNode(), Site("shell", shell.server.serverPort(), false));
    book.AddTreeNode("closed", book.FirstNode(), Site("closed", shell.server.serverPort(), false));
    ASSERT_TRUE(book.SaveBook());
    QFile ini(QString::fromStdString(ProgramFolder() + "norva.ini"));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write("[LastHost]\r\nHOST1=closed\r\n");
    ini.close();

    TTelnetForm w{TheDesktop()};
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    auto open = [&](const std::string& name) {
        ASSERT_TRUE(FindSiteByName(name, w.CurrentSite));
        w.ConnectSite();
    };
    open("shell");  // reuses the first tab
    auto panel = [&](int i) { return TTelnetForm::PanelOf(w.TermPage()->widget(i)); };
    ASSERT_TRUE(testkit::WaitFor([&] { return panel(0)->GetSessionState() == 4; }, 5000));
    open(boardName);
    ASSERT_TRUE(testkit::WaitFor([&] { return panel(1)->GetSessionState() == 4; }, 5000));
    // A third tab whose connection was closed, then back to the board.
    open("closed");
    ASSERT_TRUE(testkit::WaitFor([&] { return panel(2)->GetSessionState() == 4; }, 5000));
    w.acDisConnectExecute();
    ASSERT_TRUE(testkit::WaitFor([&] { return panel(2)->GetSessionState() == 7; }, 5000));
    w.TermPage()->setCurrentIndex(1);
    ASSERT_TRUE(testkit::WaitFor([&] { return panel(1)->GetEmulator()->Screen.LineAt(7).Text[4] == '('; }, 5000));
    ASSERT_TRUE(testkit::WaitFor([&] { return panel(2)->TabImage() == TTabImage::Closed && panel(0)->TabImage() == TTabImage::Other; }, 2000));
    QTest::qWait(100);

    QImage shot = w.grab().toImage();
    shot.save(QString::fromStdString(ProgramFolder() + "mainwindow.png"));
    QTabBar* bar = w.TermPage()->tabBar();
    ASSERT_EQ(bar->count(), 3);
    EXPECT_EQ(bar->tabText(1), QStringLiteral("測試站"));
    EXPECT_EQ(w.StatusPanel(1)->text(), QStringLiteral("Connected"));
    EXPECT_EQ(w.StatusPanel(2)->text(), QStringLiteral("WELCOME TO NORVA "));
    // The images: a shell's green prompt (1), a board's dark blue screen (0), a closed
    // tab's grey one with neither (4).
    const char* const kPrompt = "#20a040";
    const char* const kBoard = "#303848";
    EXPECT_TRUE(TabHolds(bar, shot, 0, kPrompt));
    EXPECT_FALSE(TabHolds(bar, shot, 0, kBoard));
    EXPECT_TRUE(TabHolds(bar, shot, 1, kBoard));
    EXPECT_FALSE(TabHolds(bar, shot, 2, kPrompt));
    EXPECT_FALSE(TabHolds(bar, shot, 2, kBoard));
    EXPECT_TRUE(TabHolds(bar, shot, 2, "#808080"));
    // The board's title bar is painted blue under the terminal's first row.
    TTnEmulVT* t = panel(1)->GetEmulator();
    QPoint title = t->mapTo(&w, QPoint(t->Geo().MarginLeft + t->CharWidth() * 40, t->Geo().MarginTop + 2));
    QColor c(shot.pixel(title));
    EXPECT_GT(c.blue(), 100);
    EXPECT_LT(c.red(), 60);
}

}  // namespace
