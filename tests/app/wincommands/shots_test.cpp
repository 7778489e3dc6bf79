// Pictures of the window's bars as a user sees them: the bars under each theme, the key
// bar with a category opened, the tab menu and the tray menu. They are saved beside the
// build for a look; the checks here are only that each shows what it should hold.
#include <QAction>
#include <QImage>
#include <QMenu>
#include <QToolBar>
#include <QToolButton>

#include "app/model/global.h"
#include "fixture.h"
#include "platform/qcodepage.h"

using namespace norva;
using wintest::Window;

namespace {

QString ShotPath(const QString& name) { return QStringLiteral(NORVA_BIN_DIR "/../shot-%1.png").arg(name); }

void AddHotkey(const char* caption, const char* category, const char* command) {
    THotkeyEntry e;
    e.Caption = UnicodeToBig5(QString::fromUtf8(caption));
    e.Object = std::make_unique<TScriptObj>();
    e.Object->Category.assign(UnicodeToBig5(QString::fromUtf8(category)));
    e.Object->Command = command;
    HotkeyList.push_back(std::move(e));
}

}  // namespace

TEST_F(Window, PicturesOfTheBarsThemesAndMenus) {
    Show("[View]\r\nScriptWin=1\r\n");
    ClearHotkeyList();
    AddHotkey("信箱", "", "m^M");
    AddHotkey("看板", "常用", "b^M");
    AddHotkey("好友", "常用", "u^M");
    AddHotkey("離站", "", "g^M");
    form->BuildUserKeyBar();
    form->resize(900, 300);
    const char* themes[] = {"default", "officexp", "stripes"};
    const Act acts[] = {Act::acThemeDefault, Act::acThemeOfficeXP, Act::acThemeWindowsXP};
    for (int t = 0; t < 3; ++t) {
        form->RunAction(acts[t]);
        QCoreApplication::processEvents();
        const QImage img = form->grab(QRect(0, 0, form->width(), 80)).toImage();
        ASSERT_FALSE(img.isNull());
        EXPECT_TRUE(img.save(ShotPath(QString::fromLatin1(themes[t]))));
    }
    // The key bar: the editor's button, two hotkeys and one category, in first-use order.
    QStringList texts;
    for (QAction* a : form->UserDefineKeyBar()->actions()) texts << a->text();
    EXPECT_EQ(texts, (QStringList{QStringLiteral("自定熱鍵"), QStringLiteral("信箱"), QStringLiteral("常用"),
                                  QStringLiteral("離站")}));
    QAction* category = form->UserDefineKeyBar()->actions()[2];
    ASSERT_NE(category->menu(), nullptr);
    category->menu()->popup(form->mapToGlobal(QPoint(300, 60)));
    EXPECT_TRUE(category->menu()->grab().toImage().save(ShotPath("keybar-menu")));
    category->menu()->hide();
    EXPECT_TRUE(form->UserDefineKeyBar()->grab().toImage().save(ShotPath("keybar")));

    for (auto [menu, name] : {std::pair{form->PopupMenu1(), "tabmenu"}, std::pair{form->TrayPop(), "traymenu"}}) {
        menu->popup(form->mapToGlobal(QPoint(40, 40)));
        EXPECT_TRUE(menu->grab().toImage().save(ShotPath(QString::fromLatin1(name))));
        menu->hide();
    }
    EXPECT_EQ(form->TrayPop()->defaultAction()->text(), QStringLiteral("恢复顯示"));
}

TEST_F(Window, KeyBarRebuildsLeaveNothingBehind) {
    Show();
    ClearHotkeyList();
    AddHotkey("信箱", "", "m^M");
    AddHotkey("看板", "常用", "b^M");
    AddHotkey("好友", "常用", "u^M");
    AddHotkey("文章", "其他", "a^M");
    auto count = [&] {
        form->BuildUserKeyBar();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QToolBar* bar = form->UserDefineKeyBar();
        return std::pair{bar->findChildren<QMenu*>().size(), bar->findChildren<QAction*>().size()};
    };
    const auto first = count();
    EXPECT_EQ(first.first, 2) << "one menu per category";
    for (int i = 0; i < 5; ++i) EXPECT_EQ(count(), first) << "rebuild " << i;
    // Each rebuilt item still runs its own entry.
    QAction* category = form->UserDefineKeyBar()->actions()[2];
    ASSERT_NE(category->menu(), nullptr);
    EXPECT_EQ(category->menu()->actions().size(), 2);
}
