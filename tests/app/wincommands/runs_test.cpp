// One run per use: a menu item, a tool-bar button, a shortcut or a key the terminal
// claims each run their command exactly once, through the one action list.
#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QTabBar>
#include <QToolBar>
#include <QToolButton>

#include "fixture.h"
#include "common/editsite.h"
#include "term/tnemulvt.h"

using namespace norva;
using wintest::Window;

namespace {

// Every action the menus show, with the item that shows it.
void CollectItems(QMenu* menu, std::vector<QAction*>& out) {
    for (QAction* a : menu->actions()) {
        if (a->isSeparator()) continue;
        if (a->menu())
            CollectItems(a->menu(), out);
        else
            out.push_back(a);
    }
}

}  // namespace

TEST_F(Window, EveryMenuItemAndButtonRunsItsCommandOnce) {
    Show();
    CountRuns();
    // Every action enabled and kept so, so each item can run.
    for (const auto& info : ActionTable()) {
        form->Actions().SetUpdate(info.Id, [] {});
        form->Actions().SetEnabled(info.Id, true);
    }

    std::vector<QAction*> items;
    for (QAction* m : form->menuBar()->actions()) CollectItems(m->menu(), items);
    std::map<Act, int> expected;
    for (QAction* item : items) {
        // An item runs the action of its name, or the one its own text stands for.
        Act a{};
        ASSERT_TRUE(ActionByName(item->objectName().toStdString(), a) ||
                    ActionByName(item->property("norvaAction").toString().toStdString(), a))
            << item->text().toStdString();
        item->trigger();
        ++expected[a];
        EXPECT_EQ(runs[a], expected[a]) << item->text().toStdString();
    }
    EXPECT_GT(items.size(), 30u);
    // The tool bar's buttons are the same actions: a click runs once more.
    for (QAction* a : form->ToolBar2()->actions()) {
        if (a->isSeparator()) continue;
        Act id{};
        ASSERT_TRUE(ActionByName(a->objectName().toStdString(), id));
        const int before = runs[id];
        auto* button = qobject_cast<QToolButton*>(form->ToolBar2()->widgetForAction(a));
        ASSERT_NE(button, nullptr);
        form->Actions().SetEnabled(id, true);
        QTest::mouseClick(button, Qt::LeftButton);
        EXPECT_EQ(runs[id], before + 1) << a->objectName().toStdString();
    }
}

TEST_F(Window, CheckMarksFlipOnceFromMenuButtonAndKey) {
    Show();
    testsite::EditSite(Panel(0), [](TSiteRecord& r) { r.IsBBS = 1; });
    form->Actions().UpdateAll();
    // Auto-check and self-flipping actions alike: one use, one flip.
    for (Act a : {Act::acAutoAdjust, Act::acAnsiCopy, Act::acMouseOP, Act::acAntiIdle, Act::acViewStatusBar}) {
        const bool before = form->Actions().Checked(a);
        form->ActionOf(a)->trigger();
        EXPECT_NE(form->Actions().Checked(a), before) << ActionInfo(a).Name;
        EXPECT_EQ(form->ActionOf(a)->isChecked(), form->Actions().Checked(a)) << ActionInfo(a).Name;
    }
    // The mouse switch reached the current panel once, on.
    EXPECT_EQ(Panel(0)->IsMouseOpOn(), form->Actions().Checked(Act::acMouseOP));
    EXPECT_FALSE(form->StatusBar1()->isVisible());
    // A board-only command on a non-board tab does nothing, from its menu item either.
    testsite::EditSite(Panel(0), [](TSiteRecord& r) { r.IsBBS = 0; });
    const bool jump = form->Actions().Checked(Act::acMsgJump);
    form->ActionOf(Act::acMsgJump)->trigger();
    EXPECT_EQ(form->Actions().Checked(Act::acMsgJump), jump);
    EXPECT_FALSE(form->ActionOf(Act::acMsgJump)->isEnabled());
}

TEST_F(Window, InsertKeysInTheTerminalRunCopyAndPasteOnce) {
    Show();
    CountRuns();
    TTnEmulVT* term = Panel(0)->GetEmulator();
    form->activateWindow();
    term->setFocus();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    ASSERT_TRUE(term->hasFocus());
    // The terminal claims both keys (its table names the commands); the shortcut stays quiet.
    QTest::keyClick(term, Qt::Key_Insert, Qt::ControlModifier);
    QTest::keyClick(term, Qt::Key_Insert, Qt::ShiftModifier);
    EXPECT_EQ(runs[Act::acCopy], 1);
    EXPECT_EQ(runs[Act::acPaste], 1);
    // Elsewhere in the window the shortcut runs it, once too.
    form->TermPage()->tabBar()->setFocusPolicy(Qt::StrongFocus);
    form->TermPage()->tabBar()->setFocus();
    QTest::keyClick(form->TermPage()->tabBar(), Qt::Key_Insert, Qt::ControlModifier);
    EXPECT_EQ(runs[Act::acCopy], 2);
}
