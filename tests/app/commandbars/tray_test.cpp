// The tray: minimising into it only where one exists, balloons only from it, a balloon
// click restoring the window and its tab (none once the tab is gone), a minimise before
// the restored window was shown not taken as the user's.
#include <gtest/gtest.h>

#include <QMainWindow>
#include <QPixmap>
#include <QTest>

#include "app/ui/traynotice.h"

using namespace norva;

namespace {

QIcon Square(Qt::GlobalColor c) {
    QPixmap p(16, 16);
    p.fill(c);
    return QIcon(p);
}

}  // namespace

TEST(Tray, NoTrayMeansMinimised) {
    QMainWindow win;
    win.show();
    TTrayNotice tray(&win, Square(Qt::blue), Square(Qt::red));
    tray.SetTrayAvailableForTest(0);
    win.showMinimized();
    EXPECT_FALSE(tray.WindowMinimized());
    EXPECT_FALSE(tray.InTray());
    EXPECT_TRUE(win.isVisible()) << "the window stays, minimised";
    EXPECT_FALSE(tray.ShowBalloon(&win, "t", "x")) << "no balloon outside the tray";
}

TEST(Tray, BalloonClickRestoresItsTab) {
    QMainWindow win;
    win.show();
    TTrayNotice tray(&win, Square(Qt::blue), Square(Qt::red));
    tray.SetTrayAvailableForTest(1);
    QWidget* selected = nullptr;
    int selections = 0;
    tray.OnBalloonSheet = [&](QWidget* s) {
        selected = s;
        ++selections;
    };
    auto* sheet = new QWidget(&win);
    EXPECT_FALSE(tray.ShowBalloon(sheet, "t", "x")) << "window shown: no balloon";

    tray.SetMiniToTray(false);
    EXPECT_FALSE(tray.WindowMinimized()) << "minimise-to-tray off";
    tray.SetMiniToTray(true);
    ASSERT_TRUE(tray.WindowMinimized());
    EXPECT_TRUE(tray.InTray());
    EXPECT_FALSE(win.isVisible());
    tray.BringToFront();
    EXPECT_FALSE(win.isVisible()) << "a message does not pull the window out of the tray";
    ASSERT_TRUE(tray.ShowBalloon(sheet, QString(80, 'T'), QString(300, 'x')));
    tray.BalloonClicked();
    EXPECT_FALSE(tray.InTray());
    EXPECT_TRUE(win.isVisible());
    EXPECT_EQ(selected, sheet);

    // Minimised again before the restored window was ever on the screen: the window
    // manager's late word on the old state; the window stays out of the tray (once).
    win.showMinimized();
    EXPECT_FALSE(tray.WindowMinimized());
    EXPECT_FALSE(tray.InTray());
    EXPECT_TRUE(win.isVisible());
    EXPECT_FALSE(win.isMinimized());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&win));
    ASSERT_TRUE(tray.WindowMinimized()) << "the user's minimise, once the window was shown";
    tray.Restore();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&win));
    ASSERT_TRUE(tray.WindowMinimized());
    ASSERT_TRUE(tray.ShowBalloon(sheet, "t", "x"));
    delete sheet;
    tray.BalloonClicked();
    EXPECT_TRUE(win.isVisible());
    EXPECT_EQ(selections, 1) << "a closed tab is not selected";

    tray.SetImage(1);
    EXPECT_EQ(tray.Image(), 1);
    tray.SetImage(0);
    EXPECT_EQ(tray.Image(), 0);
}
