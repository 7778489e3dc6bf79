// The menu bar: the connection menu and the program's other menus, whose dialog commands
// open their windows.
#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QImage>

#include "app/ui/tnform.h"

using namespace norva;

// Needs no shown window: the menu bar must hold six top-level actions, the first titled with its F
// mnemonic, and each listed action must be found by object name and be enabled.
TEST(MainWindowMenus, SixMenusAndTheDialogCommandsAreLive) {
    TTelnetForm w{TheDesktop()};
    QStringList titles;
    for (QAction* a : w.menuBar()->actions()) titles << a->text();
    ASSERT_EQ(titles.size(), 6) << titles.join(u',').toStdString();
    EXPECT_EQ(titles[0], QStringLiteral("連線(&F)"));
    for (const char* name : {"acOptSet", "acAbout", "acScript", "acInputWnd", "acExecPath",
                             "acSetupRing", "acSetupAnsiColor", "acMsgLog", "acSocskProxy", "acCopy",
                             "acPaste", "acWrapPaste"}) {
        auto* a = w.findChild<QAction*>(QString::fromLatin1(name));
        ASSERT_NE(a, nullptr) << name;
        EXPECT_TRUE(a->isEnabled()) << name;
    }
    // The window's own actions are the ones the menus show, not copies.
    int connects = 0;
    // findChildren searches the whole tree, so any second action with this object name, such as a
    // per-menu copy, would raise the count past one.
    for (QAction* a : w.findChildren<QAction*>(QStringLiteral("acQuickConnect"))) connects += a != nullptr;
    EXPECT_EQ(connects, 1);
}

TEST(MainWindowMenus, PicturesOfTheWindowAndItsMenus) {
    TTelnetForm w{TheDesktop()};
    w.show();
    w.grab().save(QStringLiteral(NORVA_BIN_DIR "/../menus-window.png"));
    const auto menus = w.menuBar()->actions();
    for (int i = 0; i < menus.size(); ++i) {
        QMenu* m = menus[i]->menu();
        ASSERT_NE(m, nullptr);
        // Each menu pops up 60 pixels further right per index, is grabbed and saved as
        // menus-<index>.png beside the window picture, and is hidden before the next one opens.
        m->popup(w.mapToGlobal(QPoint(10 + 60 * i, 20)));
        const QImage img = m->grab().toImage();
        EXPECT_FALSE(img.isNull());
        img.save(QStringLiteral(NORVA_BIN_DIR "/../menus-%1.png").arg(i));
        m->hide();
    }
}
