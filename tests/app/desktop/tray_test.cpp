// The window on a real desktop: the activation hot key brings it back from the tray or
// from minimised (Num Lock on too), a digit grabs nothing; a balloon click restores the
// message's tab (none once that tab is closed); without a notification area the window
// only minimises; a second start's hand-over raises a covered or minimised window.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMenu>
#include <QSystemTrayIcon>
#include <QTabWidget>

#include "app/model/global.h"
#include "app/session/tnemulvtpanel.h"
#include "app/ui/instance.h"
#include "app/ui/tnform.h"
#include "app/ui/traynotice.h"
#include "common/paneltest.h"
#include "common/qtwait.h"
#include "desktopkit.h"
#include "platform/files.h"
#include "platform/hotkey/globalhotkey.h"
#include "platform/singleinstance/singleinstance.h"

#include <cstdio>
#include <functional>

#include <X11/Xlib.h>
#include <X11/keysym.h>

using namespace norva;
using desktopkit::Shot;
using desktopkit::Xdotool;

extern desktopkit::Desktop* g_desktop;

namespace {

class DesktopTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!g_desktop->Ok()) GTEST_SKIP() << "needs Xvfb, openbox, trayer and xdotool";
        const QString home = QString::fromStdString(ProgramFolder());
        QFile::remove(home + "norva.str");
        QFile ini(home + "norva.ini");
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ini.write("[Application]\r\nHOTKEYCHAR=f\r\nSingleInstance=1\r\n[View]\r\nMiniToTray=1\r\n");
        ini.close();
        form = std::make_unique<TTelnetForm>(TheDesktop());
        form->installEventFilter(&trace);
        form->show();
        ASSERT_TRUE(testkit::WaitFor([&] { return form->isVisible() && form->windowHandle()->isExposed(); }, 20000));
    }
    void TearDown() override {
        channel.reset();
        form.reset();
    }

    TTrayNotice* Tray() const { return form->TnTrayIcon(); }
    // The window manager's word on the window (WM_STATE): 0 withdrawn or none, 1 normal,
    // 3 iconic.
    long WmState() {
        Display* d = XOpenDisplay(nullptr);
        if (!d) return -1;
        const Atom atom = XInternAtom(d, "WM_STATE", False);
        Atom type = 0;
        int format = 0;
        unsigned long n = 0, after = 0;
        unsigned char* data = nullptr;
        long state = 0;
        if (XGetWindowProperty(d, form->winId(), atom, 0, 2, False, atom, &type, &format, &n, &after, &data) ==
                Success && data && n > 0 && format == 32)
            state = reinterpret_cast<long*>(data)[0];
        if (data) XFree(data);
        XCloseDisplay(d);
        return state;
    }
    // Minimises the window as the user does, by the window manager (xdotool sends it the
    // iconify request of the window's minimise button); true once it is in the tray
    // (intoTray) or minimised, and the window manager has done with it too.
    bool Minimize(bool intoTray) {
        Xdotool({"windowminimize", QString::number(form->winId())});
        const bool done = testkit::WaitFor([&] {
            return intoTray ? Tray()->InTray() && !form->isVisible() && WmState() == 0
                            : form->isMinimized() && WmState() == 3;
        }, 20000);
        if (!done)
            std::fprintf(stderr, "not minimised: visible %d minimised %d in tray %d wm %ld\n%s\n", form->isVisible(),
                         form->isMinimized(), Tray()->InTray(), WmState(), trace.log.c_str());
        trace.log.clear();
        return done;
    }
    // The tray icon's own window (the notification area embeds it).
    static QWidget* IconWindow() {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->inherits("QSystemTrayIconSys")) return w;
        return nullptr;
    }
    // The tray icon is on the screen, embedded in the notification area (the X server has
    // it viewable inside the tray's window): a click there reaches it.
    bool IconEmbedded() {
        return testkit::WaitFor([&] {
            QWidget* w = IconWindow();
            return Tray()->InTray() && w && w->isVisible() && IconOnScreen(w->winId());
        }, 20000);
    }
    static bool IconOnScreen(WId id) {
        Display* d = XOpenDisplay(nullptr);
        if (!d) return false;
        XWindowAttributes a{};
        Window root = 0, parent = 0, *children = nullptr;
        unsigned n = 0;
        const bool viewable = XGetWindowAttributes(d, id, &a) && a.map_state == IsViewable;
        const bool inTray = XQueryTree(d, id, &root, &parent, &children, &n) && parent != root;
        if (children) XFree(children);
        XCloseDisplay(d);
        return viewable && inTray;
    }
    // Where the X server has the icon: the middle of its window, on the screen.
    QPoint IconCentre() {
        QWidget* w = IconWindow();
        if (!w) return Tray()->Icon()->geometry().center();
        Display* d = XOpenDisplay(nullptr);
        if (!d) return Tray()->Icon()->geometry().center();
        XWindowAttributes a{};
        XGetWindowAttributes(d, w->winId(), &a);
        int x = 0, y = 0;
        Window child = 0;
        XTranslateCoordinates(d, w->winId(), DefaultRootWindow(d), a.width / 2, a.height / 2, &x, &y, &child);
        XCloseDisplay(d);
        return QPoint(x, y);
    }
    // The deepest window under the pointer, as the X server has it.
    static WId WindowUnderPointer() {
        Display* d = XOpenDisplay(nullptr);
        if (!d) return 0;
        Window w = DefaultRootWindow(d), root = 0, child = 0;
        int rx = 0, ry = 0, x = 0, y = 0;
        unsigned mask = 0;
        while (XQueryPointer(d, w, &root, &child, &rx, &ry, &x, &y, &mask) && child) w = child;
        XCloseDisplay(d);
        return w;
    }
    // Clicks once the pointer is over the icon (the notification area may still be placing
    // it where it embedded it).
    void ClickIcon(const char* button, int clicks) {
        ASSERT_TRUE(IconEmbedded());
        ASSERT_TRUE(testkit::WaitFor([&] {
            const QPoint at = IconCentre();
            Xdotool({"mousemove", "--sync", QString::number(at.x()), QString::number(at.y())});
            return IconWindow() && WindowUnderPointer() == IconWindow()->winId();
        }, 20000)) << "the pointer over the icon";
        Xdotool({"click", "--repeat", QString::number(clicks), button});
    }
    // The tray menu's 恢复顯示, by a right click on the icon and a click on the item.
    void RestoreFromTrayMenu() {
        ClickIcon("3", 1);
        QMenu* menu = form->findChild<QMenu*>(QStringLiteral("TrayPop"));
        ASSERT_NE(menu, nullptr);
        ASSERT_TRUE(testkit::WaitFor([&] { return menu->isVisible() && menu->windowHandle() &&
                                                  menu->windowHandle()->isExposed(); }, 10000));
        QAction* restore = menu->actions().value(0);
        ASSERT_NE(restore, nullptr);
        EXPECT_EQ(restore->text(), QStringLiteral("恢复顯示"));
        const QPoint at = menu->mapToGlobal(menu->actionGeometry(restore).center());
        Xdotool({"mousemove", "--sync", QString::number(at.x()), QString::number(at.y())});
        Xdotool({"click", "1"});
    }
    static QWidget* Balloon() {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->inherits("QBalloonTip") && w->isVisible()) return w;
        return nullptr;
    }
    // A click on the balloon once it is on the screen.
    static void ClickBalloon() {
        QWidget* b = nullptr;
        ASSERT_TRUE(testkit::WaitFor([&] { return (b = Balloon()) != nullptr && b->windowHandle() &&
                                                  b->windowHandle()->isExposed(); }, 10000));
        const QPoint c = b->mapToGlobal(b->rect().center());
        Xdotool({"mousemove", "--sync", QString::number(c.x()), QString::number(c.y())});
        Xdotool({"click", "1"});
    }
    // Back on the screen (and settled, so that the window manager takes the next request).
    bool Restored(int ms = 30000) {
        const bool back = testkit::WaitFor([&] {
            return form->isVisible() && !form->isMinimized() && !Tray()->InTray() && form->windowHandle()->isExposed();
        }, ms);
        if (!back)
            std::fprintf(stderr, "not restored: visible %d minimised %d in tray %d exposed %d wm %ld\n%s\n", form->isVisible(),
                         form->isMinimized(), Tray()->InTray(), form->windowHandle()->isExposed(), WmState(), trace.log.c_str());
        trace.log.clear();
        QTest::qWait(300);
        return back;
    }
    // Does once what should bring the window back, and waits for it.
    bool RestoredBy(const std::function<void()>& act) {
        act();
        return Restored();
    }
    // The window's shows, hides and state changes, printed when it is not restored.
    struct Trace : QObject {
        int shows = 0;
        std::string log;
        QElapsedTimer clock;
        Trace() { clock.start(); }
        bool eventFilter(QObject* o, QEvent* e) override {
            auto* w = static_cast<QWidget*>(o);
            if (e->type() == QEvent::Show) ++shows;
            const char* what = e->type() == QEvent::Show ? "show"
                               : e->type() == QEvent::Hide ? "hide"
                               : e->type() == QEvent::WindowStateChange ? "state" : nullptr;
            if (what)
                log += std::to_string(clock.elapsed()) + " ms " + what + " (minimised " +
                       std::to_string(w->isMinimized()) + ", visible " + std::to_string(w->isVisible()) + "); ";
            return false;
        }
    } trace;
    // The norva program is built: a second start can hand over to this window.
    static bool HaveProgram() { return QFileInfo(NORVA_BIN_DIR "/norva").isExecutable(); }
    // A second start of the program, run to its end: its exit code.
    static int SecondStart() {
        QProcess b;
        b.start(NORVA_BIN_DIR "/norva", {});
        testkit::WaitFor([&] { return b.waitForFinished(10); }, 30000);
        return b.exitCode();
    }
    // The window takes the hand-overs of second starts from now on.
    void ServeHandOvers() {
        channel = std::make_unique<TSingleInstance>(QString::fromStdString(ProgramFolder()), nullptr, "norva");
        ASSERT_EQ(ActivateOtherInstance(*channel, true, QString()), THandOver::Start);
        ServeInstance(*channel, *form);
    }
    paneltest::RecordingDesktop seam;
    std::unique_ptr<TTelnetForm> form;
    std::unique_ptr<TSingleInstance> channel;
};

}  // namespace

TEST_F(DesktopTest, HotKeyBringsTheWindowBack) {
    ASSERT_TRUE(form->ActivateHotKey()->Registered()) << "Ctrl+Alt+F from the settings";
    EXPECT_EQ(HotKeyChar, 'F') << "stored in upper case";
    MiniToTray = true;
    form->ApplyMiniToTray();
    ASSERT_TRUE(Minimize(true));
    EXPECT_FALSE(form->isVisible()) << "hidden into the notification area";
    EXPECT_TRUE(IconEmbedded());
    QTest::qWait(300);  // painted, for the picture
    EXPECT_TRUE(desktopkit::Desktop::Picture(Shot("tray.png")));
    EXPECT_TRUE(RestoredBy([] { Xdotool({"key", "ctrl+alt+f"}); })) << "from the tray";

    // A double click on the tray icon restores too.
    ASSERT_TRUE(Minimize(true));
    ASSERT_TRUE(IconEmbedded()) << "the icon sits in the notification area";
    EXPECT_TRUE(RestoredBy([&] { ClickIcon("1", 2); })) << "by a double click on the icon";

    Xdotool({"key", "Num_Lock"});
    ASSERT_TRUE(Minimize(true));
    EXPECT_TRUE(RestoredBy([] { Xdotool({"key", "ctrl+alt+f"}); })) << "with Num Lock on";
    Xdotool({"key", "Num_Lock"});

    MiniToTray = false;
    form->ApplyMiniToTray();
    ASSERT_TRUE(Minimize(false));
    QTest::qWait(300);
    EXPECT_FALSE(Tray()->InTray());
    EXPECT_TRUE(form->isMinimized());
    EXPECT_TRUE(RestoredBy([] { Xdotool({"key", "ctrl+alt+f"}); })) << "from minimised";

    HotKeyChar = '1';
    form->RegisterActivateHotKey();
    EXPECT_FALSE(form->ActivateHotKey()->Registered()) << "a digit grabs nothing";
    ASSERT_TRUE(Minimize(false));
    Xdotool({"key", "ctrl+alt+1"});
    Xdotool({"key", "ctrl+alt+f"});
    QTest::qWait(500);
    EXPECT_TRUE(form->isMinimized()) << "no key brings it back";
    form->showNormal();
    HotKeyChar = 'k';
    form->RegisterActivateHotKey();
    EXPECT_TRUE(form->ActivateHotKey()->Registered());
    EXPECT_EQ(HotKeyChar, 'K');

    // Once the window is gone, another program can take Ctrl+Alt+K.
    form.reset();
    Display* other = XOpenDisplay(nullptr);
    ASSERT_NE(other, nullptr);
    static bool refused;
    refused = false;
    auto previous = XSetErrorHandler([](Display*, XErrorEvent* e) {
        if (e->error_code == BadAccess) refused = true;
        return 0;
    });
    XGrabKey(other, XKeysymToKeycode(other, XK_k), ControlMask | Mod1Mask, DefaultRootWindow(other), True,
             GrabModeAsync, GrabModeAsync);
    XSync(other, False);
    XSetErrorHandler(previous);
    XCloseDisplay(other);
    EXPECT_FALSE(refused) << "the window let its hot key go";
}

TEST_F(DesktopTest, BalloonClickRestoresItsTab) {
    QWidget* first = form->TermPage()->widget(0);
    QWidget* second = form->NewSessionTab("second");
    form->TermPage()->setCurrentWidget(first);
    MiniToTray = true;
    form->ApplyMiniToTray();
    form->ShowMessageBalloon(second, "t", "shown window: no balloon");
    EXPECT_EQ(form->BalloonSheet(), nullptr);

    auto clickBalloonRestores = [&] { return RestoredBy([] { ClickBalloon(); }); };
    ASSERT_TRUE(Minimize(true));
    ASSERT_TRUE(IconEmbedded()) << "the balloon points at the icon";
    form->ShowMessageBalloon(second, QStringLiteral("someone 發來消息:"), QStringLiteral("hello from the board"));
    EXPECT_EQ(form->BalloonSheet(), second);
    ASSERT_TRUE(testkit::WaitFor([&] { return Balloon() != nullptr; }, 10000));
    QTest::qWait(500);
    EXPECT_TRUE(desktopkit::Desktop::Picture(Shot("balloon.png")));
    EXPECT_TRUE(clickBalloonRestores());
    EXPECT_TRUE(testkit::WaitFor([&] { return form->TermPage()->currentWidget() == second; }, 5000));

    // The tab closes before its balloon is clicked: the window comes back, no tab is chosen.
    form->TermPage()->setCurrentWidget(first);
    ASSERT_TRUE(Minimize(true));
    form->ShowMessageBalloon(second, "someone", "late");
    form->TermPage()->setCurrentWidget(second);
    ASSERT_TRUE(form->CloseCurrentTab());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(form->BalloonSheet(), nullptr);
    EXPECT_TRUE(clickBalloonRestores());
    EXPECT_EQ(form->TermPage()->count(), 1);
    EXPECT_EQ(form->TermPage()->currentWidget(), first);
}

TEST_F(DesktopTest, HandOverRaisesTheWindow) {
    if (!HaveProgram()) GTEST_SKIP() << "the norva program is not built";
    ASSERT_NO_FATAL_FAILURE(ServeHandOvers());
    QWidget cover;
    cover.resize(form->size() + QSize(100, 100));
    cover.move(form->pos());
    cover.show();
    cover.activateWindow();
    ASSERT_TRUE(testkit::WaitFor([&] { return QApplication::activeWindow() == &cover; }, 10000));
    EXPECT_EQ(SecondStart(), 0);
    EXPECT_TRUE(testkit::WaitFor([&] { return QApplication::activeWindow() == form.get(); }, 10000))
        << "a covered window comes to the front";
    EXPECT_EQ(Xdotool({"getactivewindow"}).toULongLong(), form->winId());

    MiniToTray = false;
    form->ApplyMiniToTray();
    ASSERT_TRUE(Minimize(false));
    EXPECT_TRUE(RestoredBy([&] { EXPECT_EQ(SecondStart(), 0); })) << "a minimised one is restored";
    MiniToTray = true;
    form->ApplyMiniToTray();
    ASSERT_TRUE(Minimize(true));
    EXPECT_TRUE(RestoredBy([&] { EXPECT_EQ(SecondStart(), 0); })) << "and one in the tray comes out of it";
}

TEST_F(DesktopTest, WithoutATrayTheWindowOnlyMinimises) {
    ASSERT_TRUE(g_desktop->StopTray());
    MiniToTray = true;
    form->ApplyMiniToTray();
    ASSERT_TRUE(Minimize(false));
    QTest::qWait(300);
    EXPECT_FALSE(Tray()->InTray());
    EXPECT_TRUE(form->isVisible() && form->isMinimized()) << "still on the task bar, not lost";
    form->ShowMessageBalloon(form->TermPage()->widget(0), "t", "x");
    EXPECT_EQ(form->BalloonSheet(), nullptr);
    EXPECT_TRUE(RestoredBy([] { Xdotool({"key", "ctrl+alt+f"}); }));
    EXPECT_TRUE(g_desktop->StartTray());
}

// Minimised from maximised, the window comes back maximised whatever brings it back: the
// hot key (from the tray and from minimised), the tray icon, a second start's hand-over,
// and a board's bell with 訊息跳轉 on.
TEST_F(DesktopTest, RestoringKeepsTheMaximisedState) {
    ASSERT_TRUE(form->ActivateHotKey()->Registered());
    const bool haveExe = HaveProgram();
    ASSERT_NO_FATAL_FAILURE(ServeHandOvers());
    auto handOver = [] { EXPECT_EQ(SecondStart(), 0); };
    paneltest::FakeBoard board("messages");
    ASSERT_GT(board.Port(), 0);
    form->CurrentSite = paneltest::BoardSite(board.Port());
    form->ConnectSite();
    ASSERT_TRUE(board.WaitFor([&] { return form->GetCurrentPanel() && form->GetCurrentPanel()->IsDataSeen(); }));
    QAction* jump = form->ActionOf(Act::acMsgJump);
    if (!jump->isChecked()) jump->trigger();
    ASSERT_TRUE(jump->isChecked());

    auto hotKey = [] { Xdotool({"key", "ctrl+alt+f"}); };
    auto icon = [&] { ClickIcon("1", 2); };
    const struct {
        const char* what;
        bool intoTray;
        std::function<void()> act;
        bool needsExe;
    } ways[] = {
        {"the hot key, from the tray", true, hotKey, false},
        {"the hot key, from minimised", false, hotKey, false},
        {"a double click on the tray icon", true, icon, false},
        {"a second start's hand-over, from the tray", true, handOver, true},
        {"a second start's hand-over, from minimised", false, handOver, true},
        {"a board's bell with the message jump on", false, [&] { board.Command("bell"); }, false},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.what);
        if (way.needsExe && !haveExe) {
            std::fprintf(stderr, "skipped, the norva program is not built: %s\n", way.what);
            continue;
        }
        form->showMaximized();
        // Maximised by the window manager: over most of the 1024-pixel screen (the normal
        // window is 652 wide).
        ASSERT_TRUE(testkit::WaitFor([&] {
            return form->isMaximized() && form->windowHandle()->isExposed() && form->width() > 900;
        }, 20000));
        const QSize maxSize = form->size();
        MiniToTray = way.intoTray;
        form->ApplyMiniToTray();
        ASSERT_TRUE(Minimize(way.intoTray));
        ASSERT_TRUE(RestoredBy(way.act));
        EXPECT_TRUE(testkit::WaitFor([&] { return form->isMaximized() && form->size() == maxSize; }, 10000))
            << "back at " << form->width() << "x" << form->height() << ", maximised " << form->isMaximized()
            << "; it was " << maxSize.width() << "x" << maxSize.height();
    }
    EXPECT_TRUE(desktopkit::Desktop::Picture(Shot("restored-maximised.png")));
    if (TTnEmulVTPanel* p = form->GetCurrentPanel()) p->Abort();
    form->showNormal();
}

// Whatever brought the window back from the tray, the window manager's next minimise (its
// minimise button) hides it into the tray again: the restore was over once the window was
// on the screen.
TEST_F(DesktopTest, MinimisingAfterARestoreHidesTheWindowAgain) {
    ASSERT_TRUE(form->ActivateHotKey()->Registered());
    const bool haveExe = HaveProgram();
    ASSERT_NO_FATAL_FAILURE(ServeHandOvers());
    MiniToTray = true;
    form->ApplyMiniToTray();
    auto hotKey = [] { Xdotool({"key", "ctrl+alt+f"}); };
    const struct {
        const char* what;
        std::function<void()> act;
        bool needsExe;
    } ways[] = {
        {"the hot key", hotKey, false},
        {"a double click on the tray icon", [&] { ClickIcon("1", 2); }, false},
        {"恢复顯示 in the tray menu", [&] { RestoreFromTrayMenu(); }, false},
        {"a click on a balloon",
         [&] {
             ASSERT_TRUE(IconEmbedded());
             form->ShowMessageBalloon(form->TermPage()->widget(0), QStringLiteral("someone"), QStringLiteral("hi"));
             ClickBalloon();
         },
         false},
        {"a second start's hand-over", [] { EXPECT_EQ(SecondStart(), 0); }, true},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.what);
        if (way.needsExe && !haveExe) {
            std::fprintf(stderr, "skipped, the norva program is not built: %s\n", way.what);
            continue;
        }
        ASSERT_TRUE(Minimize(true));
        ASSERT_TRUE(RestoredBy(way.act));
        EXPECT_TRUE(Minimize(true)) << "the first minimise after the restore hides the window";
        EXPECT_FALSE(form->isVisible());
        ASSERT_TRUE(RestoredBy(hotKey));
    }
    ASSERT_TRUE(Minimize(true));
    ASSERT_TRUE(IconEmbedded());
    EXPECT_TRUE(desktopkit::Desktop::Picture(Shot("minimised-after-restore.png")));
    ASSERT_TRUE(RestoredBy(hotKey));
}
