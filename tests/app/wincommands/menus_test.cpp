// The window's menus, tool bar, tab menu and tray menu against the lists the program's
// users know, item by item (texts as shown, "|" a separator, "name>" a submenu).
#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>

#include "fixture.h"

using namespace norva;
using wintest::Window;

namespace {

// Flattens one menu level into strings: "|" for a separator, the text for a plain item, and for a
// submenu its text, ">" and its own items joined by commas, recursively. So "界面風格" with three
// styles becomes the single entry "界面風格>Default,Office XP,Stripes".
QStringList Items(const QList<QAction*>& actions) {
    QStringList out;
    for (QAction* a : actions) {
        if (a->isSeparator())
            out << "|";
        else if (a->menu())
            out << a->text() + ">" + Items(a->menu()->actions()).join(',');
        else
            out << a->text();
    }
    return out;
}

// Splits at every comma, so no expected item can itself contain a comma.
QStringList Split(const char* utf8) { return QString::fromUtf8(utf8).split(','); }

}  // namespace

TEST_F(Window, MenusAndBarsHoldTheirItemsInOrder) {
    Show();
    const QList<QAction*> menus = form->menuBar()->actions();
    // Asserted first, since the loop below reads menus[0] to menus[5].
    ASSERT_EQ(menus.size(), 6);
    const char* want[6][2] = {
        {"連線(&F)", "開啟站台列表,快速連線,重新連線,斷開連接,關閉這個連線,|,Proxy設定,|,結束NORVA"},
        {"編輯(&E)", "復制,貼上,回行貼上,|,ANSI彩色復制,ANSI彩色貼上,|,選取文字後自動復制,切換行/塊選擇方式"},
        {"檢視(&V)", "顯示狀態列,顯示工具列,顯示自定熱鍵,|,輔助輸入窗,|,調整字體大小配合視窗,"
                    "調整視窗大小配合字體,自動調整字體/視窗,|,界面風格>Default"},
        {"工具(&T)", "自定鍵盤,設定鈴聲,自定ANSI色彩,設定工具軟件,自定熱鍵,|,BBS訊息記錄"},
        {"選項(&O)", "這個連線的設定,|,收到訊息跳起,自動回復訊息,|,滑鼠操作,自動防閒置,|,NORVA選項"},
        {"說明(&H)", "關於NORVA,|,使用說明,常見問題解答"},
    };
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(menus[i]->text(), QString::fromUtf8(want[i][0]));
        QStringList items = Items(menus[i]->menu()->actions());
        // section keeps only the text before the first comma, turning "界面風格>Default,Office
        // XP,Stripes" into "界面風格>Default" to match the want row; the whole entry is checked after
        // the loop.
        if (i == 2) items.last() = items.last().section(',', 0, 0);  // the submenu's first item
        EXPECT_EQ(items, Split(want[i][1])) << i;
    }
    EXPECT_EQ(Items(menus[2]->menu()->actions()).last(), QStringLiteral("界面風格>Default,Office XP,Stripes"));

    QStringList tools;
    // Tool-bar buttons are compared by tooltip rather than text.
    for (QAction* a : form->ToolBar2()->actions()) tools << (a->isSeparator() ? QStringLiteral("|") : a->toolTip());
    EXPECT_EQ(tools, Split("開啟站台列表,快速連線,連線,斷線,|,關閉這個連線,自動調整字體/視窗,這個連線的設定,設定字型,|,"
                           "復制,貼上,ANSI彩色復制,ANSI彩色貼上,選取文字後自動復制,|,自動回復訊息,BBS訊息記錄,"
                           "收到訊息跳起,自動防閒置,滑鼠操作,全文下載"));
    EXPECT_EQ(Items(form->PopupMenu1()->actions()),
              Split("全文下載,|,復制,貼上,回行粘上,ANSI彩色復制,ANSI彩色貼上,切換行/塊選擇方式,|,"
                    "自動調整字體/視窗,設定字型,這個連線的設定,|,關閉這個連線"));
    EXPECT_EQ(Items(form->TrayPop()->actions()), Split("恢复顯示,|,自動回復訊息,自動防閒置,|,結束NORVA"));
    // The key bar starts with the hotkey editor's button.
    ASSERT_FALSE(form->UserDefineKeyBar()->actions().isEmpty());
    // Compares pointers, so the key bar must hold the very action the script command uses, not
    // another action with the same text.
    EXPECT_EQ(form->UserDefineKeyBar()->actions()[0], form->ActionOf(Act::acScript));
}
