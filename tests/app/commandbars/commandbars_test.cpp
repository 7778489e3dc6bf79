// Qt actions run through the registry: one flip per trigger, twins enabled with their
// action, the key bar bound to its entries, and the themes' borders on the docked bars.
#include <gtest/gtest.h>

#include <QAction>
#include <QDir>
#include <QImage>
#include <QTest>

#include <set>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QStyle>
#include <QToolBar>

#include "app/ui/commandbars.h"
#include "common/boardscreen.h"

using namespace norva;
using norva::test::B5;

namespace {

// Drives TCommandBars and a TActionRegistry inside a real QMainWindow. Window builds the fixture
// in order: registry hooks and counting handlers first, then BindActions, then the menu bar and
// tool bar. The tests trigger QActions and read both the action's own state and the registry's
// Checked and Enabled. They then check menu, tray and key-bar contents, apply each TBarTheme and
// inspect the bars' style sheets and size policies. Last, they save grabs of the window, the menus
// and the key bar under NORVA_HOME/shots.
struct Window {
    QMainWindow win;
    TActionRegistry reg;
    // CurrentTab reports this value. Tests assign it and call UpdateAll to recompute enabled
    // states; {true, false} stands for a host tab.
    TTabState tab{true, true};
    // Counts runs per action id. A missing entry reads as 0, since std::map value-initialises it.
    std::map<Act, int> runs;
    // Members are built in declaration order, so win and reg already exist when bars is
    // constructed from them.
    TCommandBars bars{&win, reg};
    QToolBar* tool = new QToolBar("ToolBar2", &win);
    QToolBar* keys = new QToolBar("UserDefineKeyBar", &win);
    Window() {
        reg.CurrentTab = [this] { return tab; };
        // Every action in ActionTable gets a handler that bumps its own count. The id is captured
        // by value, so each lambda keeps its action.
        for (const auto& info : ActionTable()) reg.SetHandler(info.Id, [this, a = info.Id] { ++runs[a]; });
        win.addToolBar(tool);
        win.addToolBar(keys);
        bars.BindActions();
        bars.FillMenuBar(win.menuBar());
        bars.FillToolBar(tool, ToolBarItems());
    }
    // Returns the first action whose text matches exactly, or nullptr when none does.
    QAction* Find(QMenu* m, const QString& text) {
        for (QAction* a : m->actions())
            if (a->text() == text) return a;
        return nullptr;
    }
};

}  // namespace

TEST(CommandBars, TriggerFlipsOnceAndFollowsTheRegistry) {
    Window w;
    QAction* adjust = w.bars.action(Act::acAutoAdjust);
    ASSERT_TRUE(adjust->isCheckable());
    // The action is checkable, so one trigger sets both the QAction's check and the registry's,
    // and the handler runs once. The second trigger clears both.
    adjust->trigger();
    EXPECT_TRUE(w.reg.Checked(Act::acAutoAdjust));
    EXPECT_TRUE(adjust->isChecked());
    EXPECT_EQ(w.runs[Act::acAutoAdjust], 1);
    adjust->trigger();
    EXPECT_FALSE(w.reg.Checked(Act::acAutoAdjust));
    EXPECT_FALSE(adjust->isChecked());

    // A board-only action on a host tab: disabled, and a trigger of the twin runs nothing.
    w.tab = {true, false};
    w.reg.UpdateAll();
    EXPECT_FALSE(w.bars.action(Act::acMouseOP)->isEnabled());
    // Self-flipping handler: needs a tab, then flips once.
    w.tab = {true, true};
    w.reg.UpdateAll();
    w.bars.action(Act::acMouseOP)->trigger();
    EXPECT_TRUE(w.bars.action(Act::acMouseOP)->isChecked());
    EXPECT_EQ(w.runs[Act::acMouseOP], 1);

    // Themes: one checked at a time, the checked one stays on a second trigger.
    w.bars.action(Act::acThemeOfficeXP)->trigger();
    w.bars.action(Act::acThemeOfficeXP)->trigger();
    EXPECT_TRUE(w.bars.action(Act::acThemeOfficeXP)->isChecked());
    w.bars.action(Act::acThemeDefault)->trigger();
    EXPECT_FALSE(w.bars.action(Act::acThemeOfficeXP)->isChecked());
    EXPECT_TRUE(w.bars.action(Act::acThemeDefault)->isChecked());
}

// The window's steps that set an action directly, and the form's own actions.
TEST(CommandBars, DirectChangesReachTheRegistry) {
    QMainWindow win;
    // The window already owns a QAction with this id's name. BindActions adopts it (the ASSERT_EQ
    // compares pointers) and copies its checked state into the registry.
    auto* own = new QAction(&win);
    own->setObjectName("acViewToolbar");
    own->setCheckable(true);
    own->setChecked(true);
    TActionRegistry reg;
    int runs = 0;
    reg.SetHandler(Act::acViewToolbar, [&] { ++runs; });
    TCommandBars bars(&win, reg);
    bars.BindActions();
    ASSERT_EQ(bars.action(Act::acViewToolbar), own);
    EXPECT_TRUE(reg.Checked(Act::acViewToolbar)) << "the form's state kept";
    own->trigger();
    EXPECT_FALSE(own->isChecked());
    EXPECT_FALSE(reg.Checked(Act::acViewToolbar));
    EXPECT_EQ(runs, 1);

    QAction* disc = bars.action(Act::acDisConnect);
    // Setting the QAction directly, not through reg, still shows up in reg.Enabled and
    // reg.Checked.
    disc->setEnabled(false);
    EXPECT_FALSE(reg.Enabled(Act::acDisConnect));
    bars.action(Act::acAnsiCopy)->setChecked(true);
    EXPECT_TRUE(reg.Checked(Act::acAnsiCopy));
    bars.action(Act::acAnsiCopy)->trigger();
    EXPECT_FALSE(reg.Checked(Act::acAnsiCopy)) << "one flip from the directly set mark";
    EXPECT_FALSE(bars.action(Act::acAnsiCopy)->isChecked());
}

TEST(CommandBars, MenuTextsOfTheirOwnRunTheAction) {
    Window w;
    const auto menus = w.win.menuBar()->actions();
    // There are six top-level menus: the file menu at index 0 and the view menu at index 2.
    ASSERT_EQ(menus.size(), 6);
    QMenu* file = menus[0]->menu();
    QAction* reconnect = w.Find(file, QString::fromUtf8("重新連線"));
    ASSERT_NE(reconnect, nullptr);
    // The menu's reconnect entry is a QAction separate from acConnect's own. It still follows
    // acConnect's enabled state and runs acConnect's handler.
    EXPECT_NE(reconnect, w.bars.action(Act::acConnect));
    int tabs = 1;
    // UpdateAll runs this rule, which enables acConnect only when there is more than one tab. So
    // tabs = 1 disables it and tabs = 2 enables it.
    w.reg.SetUpdate(Act::acConnect, [&] { w.reg.SetEnabled(Act::acConnect, tabs > 1); });
    w.reg.UpdateAll();
    EXPECT_FALSE(reconnect->isEnabled()) << "enabled with its action";
    tabs = 2;
    w.reg.UpdateAll();
    EXPECT_TRUE(reconnect->isEnabled());
    reconnect->trigger();
    EXPECT_EQ(w.runs[Act::acConnect], 1);
    QMenu* view = menus[2]->menu();
    QAction* themes = w.Find(view, QString::fromUtf8("界面風格"));
    ASSERT_NE(themes, nullptr);
    ASSERT_NE(themes->menu(), nullptr);
    EXPECT_EQ(themes->menu()->actions().size(), 3);
    EXPECT_EQ(w.tool->actions().size(), 22);  // 19 buttons, 3 separators

    QMenu tray;
    int restores = 0;
    // The callback belongs to the tray's default entry. Triggering that entry runs the callback
    // once.
    w.bars.FillMenu(&tray, TrayMenuItems(), [&] { ++restores; });
    ASSERT_NE(tray.defaultAction(), nullptr);
    EXPECT_EQ(tray.defaultAction()->text(), QString::fromUtf8("恢复顯示"));
    tray.defaultAction()->trigger();
    EXPECT_EQ(restores, 1);
}

TEST(CommandBars, KeyBarItemsRunTheirOwnEntries) {
    Window w;
    std::vector<THotkeyEntry> list;
    auto add = [&](const std::string& caption, const std::string& category) {
        THotkeyEntry e;
        e.Caption = caption;
        e.Object = std::make_unique<TScriptObj>();
        e.Object->Category = category;
        e.Object->Command = caption + " cmd";
        list.push_back(std::move(e));
    };
    add("Mail", "");
    // Captions that differ only in case get separate buttons, acts[1] and acts[2]. Entries sharing
    // a non-empty Category gather into one drop-down, acts[3], titled with the category.
    add("mail", "");
    add("R&D", B5("工具"));
    add("x", B5("工具"));
    std::vector<int> clicked;
    for (int round = 0; round < 2; ++round) {  // a rebuild starts again after the first item
        w.bars.BuildKeyBar(w.keys, BuildUserKeyBarItems(list), [&](int e) { clicked.push_back(e); });
        const auto acts = w.keys->actions();
        ASSERT_EQ(acts.size(), 4);
        EXPECT_EQ(acts[0], w.bars.action(Act::acScript));
        EXPECT_EQ(acts[1]->text(), "Mail");
        EXPECT_EQ(acts[2]->toolTip(), "mail cmd");
        ASSERT_NE(acts[3]->menu(), nullptr);
        EXPECT_EQ(acts[3]->text(), QString::fromUtf8("工具"));
        EXPECT_TRUE(acts[3]->menu()->toolTipsVisible());
        // The ampersand is doubled in the menu text, so Qt shows it instead of taking it as a
        // mnemonic.
        EXPECT_EQ(acts[3]->menu()->actions()[0]->text(), "R&&D");
        acts[2]->trigger();
        acts[1]->trigger();
        acts[3]->menu()->actions()[1]->trigger();
    }
    // The callback gets the entry's index in list: mail is 1, Mail is 0, and x, the second menu
    // item, is 3. The same order after the rebuild shows the rebuilt bar keeps those indices.
    EXPECT_EQ(clicked, (std::vector<int>{1, 0, 3, 1, 0, 3}));
}

TEST(CommandBars, ThemeBordersAndStretch) {
    Window w;
    TCommandBars::ApplyTheme(&w.win, TBarTheme::OfficeXP);
    for (QToolBar* bar : {w.tool, w.keys}) {
        EXPECT_TRUE(bar->styleSheet().contains("border: none")) << bar->windowTitle().toStdString();
        EXPECT_EQ(bar->sizePolicy().horizontalPolicy(), QSizePolicy::Preferred);
    }
    // OfficeXP clears this window property, and Default and Stripes set it.
    EXPECT_FALSE(w.win.property("norvaBoundLines").toBool());
    for (TBarTheme theme : {TBarTheme::Default, TBarTheme::Stripes}) {
        TCommandBars::ApplyTheme(&w.win, theme);
        for (QToolBar* bar : {w.tool, w.keys}) {
            EXPECT_TRUE(bar->styleSheet().contains("border: 1px solid"));
            EXPECT_EQ(bar->sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
        }
        EXPECT_TRUE(w.win.property("norvaBoundLines").toBool());
    }
    // After three ApplyTheme calls the bar has one direct QStyle child. Each switch therefore
    // replaces the style rather than adding another.
    EXPECT_EQ(w.tool->findChildren<QStyle*>(Qt::FindDirectChildrenOnly).size(), 1) << "a switch replaces the bar's style";
    EXPECT_EQ(w.tool->style()->styleHint(QStyle::SH_ToolTip_WakeUpDelay), kHintPauseMs);
}

// Pictures of the menus, the bars under each theme and the key bar, into the test's home
// folder, for a person to look at; each must show more than a blank.
TEST(CommandBars, Screenshots) {
    Window w;
    std::vector<THotkeyEntry> list;
    for (const char* c : {"Mail", "Board", "ID"}) {
        THotkeyEntry e;
        e.Caption = c;
        e.Object = std::make_unique<TScriptObj>();
        e.Object->Category = std::string(c) == "ID" ? B5("常用") : "";
        e.Object->Command = "x";
        list.push_back(std::move(e));
    }
    w.bars.BuildKeyBar(w.keys, BuildUserKeyBarItems(list), {});
    w.win.insertToolBarBreak(w.keys);
    w.win.setCentralWidget(new QWidget);
    w.win.resize(1100, 160);
    w.win.show();
    const QString dir = qEnvironmentVariable("NORVA_HOME") + "/shots";
    QDir().mkpath(dir);
    auto save = [&](QWidget* widget, const QString& name) {
        const QImage img = widget->grab().toImage();
        ASSERT_FALSE(img.isNull()) << name.toStdString();
        std::set<QRgb> colours;
        // Every second pixel in each direction is sampled. More than two distinct colours means
        // the grab holds more than a flat background.
        for (int y = 0; y < img.height(); y += 2)
            for (int x = 0; x < img.width(); x += 2) colours.insert(img.pixel(x, y));
        EXPECT_GT(colours.size(), 2u) << name.toStdString();
        img.save(dir + "/" + name + ".png");
    };
    for (TBarTheme theme : {TBarTheme::Default, TBarTheme::OfficeXP, TBarTheme::Stripes}) {
        TCommandBars::ApplyTheme(&w.win, theme);
        // The short wait lets Qt restyle and paint before the grab.
        QTest::qWait(20);
        save(&w.win, QString("window-theme%1").arg(static_cast<int>(theme)));
    }
    const auto menus = w.win.menuBar()->actions();
    for (int i = 0; i < menus.size(); ++i) {
        QMenu* m = menus[i]->menu();
        m->popup(QPoint(10, 10));
        QTest::qWait(20);
        save(m, QString("menu%1").arg(i));
        m->hide();
    }
    save(w.keys, "keybar");
}
