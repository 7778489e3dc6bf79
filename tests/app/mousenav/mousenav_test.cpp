// Mouse navigation: screen recognition, the item finders, and what hovering and clicking
// do per screen group, on real screens fed with ANSI bytes.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/model/mousenav.h"
#include "platform/qcodepage.h"
#include "common/boardscreen.h"

using namespace norva;
using norva::test::B5;
using norva::test::BoardScreen;
namespace nc = norva::navcursor;

namespace {

// ANSI cursor-key sequences; the navigation tests compare whole key pieces against these, so each
// must match exactly what the code under test emits.
const std::string kUp = "\x1b[A", kDown = "\x1b[B", kLeft = "\x1b[D", kRight = "\x1b[C";

// A list of board rows 3..20 (lower-case text, so they count as list rows).
void ListRows(BoardScreen& b, int from = 3, int to = 20) {
    // Fills rows from..to inclusive (18 rows by default). Each row starts with three blanks and
    // then has its number and lower-case text, which is what makes it count as a list row.
    for (int r = from; r <= to; ++r) b.Put(r, 0, "   " + std::to_string(r) + "  board name " + std::to_string(r));
}

// Pads with col blanks so the text starts at that column, e.g. Row("(G)oodbye", 20) puts the "("
// at column 20.
std::string Row(const std::string& text, int col) { return std::string(static_cast<size_t>(col), ' ') + text; }

// n copies of one key piece, e.g. Times(kUp, 3) is three up-arrow sequences in a row.
std::vector<std::string> Times(const std::string& s, int n) { return std::vector<std::string>(static_cast<size_t>(n), s); }

// Takes a by value and appends b, so calls can nest, e.g. Cat(Cat({"\x01"}, ups), rights).
std::vector<std::string> Cat(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

}  // namespace

// Each case draws on a fresh screen of the given height and checks the kind RecognizeScreen picks.
// The last-row patterns are matched on the screen's own last row (29 of 30), not on row 23. When
// two patterns are both present, the table order decides (paging beats a list title).
TEST(Recognize, TableOrderAndRows) {
    // The anthology title is the one GB2312 pattern; every other pattern is Big5, so its bytes
    // come from the GB2312 converter.
    const std::string gb = UnicodeToGB2312(QString::fromUtf8("个人文集"));
    struct Case {
        const char* name;
        int rows;
        std::function<void(BoardScreen&)> draw;
        TScreenKind kind;
    } cases[] = {
        {"nothing", 24, [](BoardScreen&) {}, TScreenKind::None},
        {"last row 閱讀文章", 24, [](BoardScreen& b) { b.Put(23, 30, B5("閱讀文章")); }, TScreenKind::Reading},
        {"last row of 30 rows", 30, [](BoardScreen& b) { b.Put(29, 0, B5("閱讀文章")); }, TScreenKind::Reading},
        {"row 23 of 30 rows is not the last", 30, [](BoardScreen& b) { b.Put(23, 0, B5("閱讀文章")); }, TScreenKind::None},
        {"paging wins over a list title", 24,
         [](BoardScreen& b) {
             b.Put(0, 0, B5("看板列表"));
             b.Put(23, 0, B5("下面還有"));
         },
         TScreenKind::Paging},
        {"【分類看板 before 板主", 24, [](BoardScreen& b) { b.Put(0, 0, B5("【分類看板") + " " + B5("板主")); },
         TScreenKind::RoomMenu},
        {"row 2 No.", 24, [](BoardScreen& b) { b.Put(2, 10, "No. title"); }, TScreenKind::UserList},
        {"No. on row 1 is nothing", 24, [](BoardScreen& b) { b.Put(1, 10, "No. title"); }, TScreenKind::None},
        {"editor", 24, [](BoardScreen& b) { b.Put(23, 0, B5("編輯文章") + " Ctrl-X"); }, TScreenKind::Editor},
        {"main menu with 0x5C trail bytes", 24, [](BoardScreen& b) { b.Put(0, 0, B5("【主功能表】")); },
         TScreenKind::MainMenu},
        {"主選單 before 選單", 24, [](BoardScreen& b) { b.Put(0, 20, B5("主選單")); }, TScreenKind::MainSelect},
        {"選單", 24, [](BoardScreen& b) { b.Put(0, 20, B5("個人選單")); }, TScreenKind::Menu},
        {"row 2 編號", 24, [](BoardScreen& b) { b.Put(2, 0, B5("編號")); }, TScreenKind::NumberedList},
        {"GB2312 个人文集 on 24 rows", 24, [&](BoardScreen& b) { b.Put(0, 5, gb); }, TScreenKind::Anthology},
        {"GB2312 个人文集 on 30 rows", 30, [&](BoardScreen& b) { b.Put(0, 5, gb); }, TScreenKind::Anthology},
        {"a lone 【", 24, [](BoardScreen& b) { b.Put(0, 40, B5("【其他")); }, TScreenKind::TitledMenu},
        {"文章選讀 last", 24, [](BoardScreen& b) { b.Put(23, 0, B5("文章選讀")); }, TScreenKind::Reading},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BoardScreen b(c.rows);
        c.draw(b);
        // TScreenText wraps the live screen; the recognizer reads only that text.
        EXPECT_EQ(RecognizeScreen(TScreenText(b.screen)), c.kind);
    }
}

// Checks ScreenKindTable entry by entry against the converters, so a mistyped byte in the table
// shows up here rather than as a screen that silently goes unrecognised.
TEST(Recognize, PatternsEqualTheConvertersBytes) {
    // The nullptr slot stands for the GB2312 个人文集 entry, which the loop below builds with
    // UnicodeToGB2312 instead of B5.
    const char* texts[] = {"選讀文章", "瀏覽", "下面還有", "閱讀文章", "主題閱讀", "看板列表", "討論區列表",
                           "【分類看板", "板主", "使用者列表", "No.", "Ctrl-Q 求救", "編輯文章", "編輯",
                           "【主功能表", "【休閑聊天", "【娛樂聊天", "【明月五金行", "【風情點歌", "【游戲大廳",
                           "【一生好賭", "【精華文章", "【群組功能", "【電子郵件", "【郵件選單", "【個人設定",
                           "【網呼游戲", "【好友名單", "【察看訊息", "編號", "全部", "總數", "主選單",
                           "討論區選單", "特別服務", "聊天選單", "談天說地", "菜譜", "處理信箋選單", "選單",
                           "菜單", nullptr, "【", "文章選讀"};
    using enum TScreenKind;
    // Parallel to texts by index: kinds[i] is the kind that texts[i] must map to.
    const TScreenKind kinds[] = {
        Paging, Paging, Paging, Reading, Reading, BoardList, BoardList, RoomMenu, ArticleList, UserList,
        UserList, Editor, Editor, Editor, MainMenu, RoomMenu, RoomMenu, RoomMenu, RoomMenu, RoomMenu, RoomMenu,
        DigestList, GroupList, MailMenu, MailList, SettingsMenu, GameMenu, FriendList, MessageList,
        NumberedList, NumberedList, NumberedList, MainSelect, DiscussMenu, DiscussMenu, ChatMenu, TalkMenu,
        RecipeMenu, MailHandling, Menu, Menu, Anthology, TitledMenu, Reading,
    };
    // Parallel to texts as well: the row each pattern is matched on (0 for the title, 2 for a
    // column header, 23 for the bottom line).
    const int rows[] = {23, 23, 23, 23, 23, 0, 0, 0, 0, 0, 2, 23, 23, 23, 0, 0, 0, 0, 0, 0, 0, 0,
                        0,  0,  0,  0,  0,  0, 0, 2, 2, 2, 0,  0,  0,  0, 0, 0, 0, 0, 0, 0, 0, 23};
    // All three arrays above hold 44 items, so the table must hold exactly that many or the
    // indexes go out of step.
    ASSERT_EQ(ScreenKindTable.size(), 44u);
    for (size_t i = 0; i < ScreenKindTable.size(); ++i) {
        SCOPED_TRACE(i + 1);
        const std::string want =
            texts[i] ? B5(texts[i]) : UnicodeToGB2312(QString::fromUtf8("个人文集"));
        EXPECT_EQ(ScreenKindTable[i].Pattern, want);
        EXPECT_EQ(ScreenKindTable[i].Kind, kinds[i]);
        EXPECT_EQ(ScreenKindTable[i].Row, rows[i]);
        // No pattern may be longer than 23 bytes.
        EXPECT_LE(ScreenKindTable[i].Pattern.size(), 23u);
    }
}

// Each case runs one finder on a 133-column row with bounds p and q. The finder reports whether it
// found an item and writes back p and q. On success these are the item's columns; on a miss some
// cases keep the bounds and some narrow them (e.g. "marker too short" ends at 30..34).
TEST(Finders, ColumnsAndBounds) {
    // "(Z)" at column 100 followed by 中 pairs to the row's end. That is 103 bytes plus 15 whole
    // two-byte characters, which makes exactly 133, so the bracket finder must step over Big5 up
    // to q = 133.
    std::string big5Tail = Row("(Z)", 100);
    while (big5Tail.size() < 133) big5Tail += "\xA4\xA4";  // 中 to the row's end
    // Caps the row at 133 bytes in case the loop overshot.
    big5Tail.resize(133);
    struct Case {
        const char* name;
        // Selects which of the three finders the case calls.
        int finder;  // 0 bracket, 1 marker, 2 word
        std::string row;
        int p, q;
        bool found;
        // Expected p and q after the call, which the finder takes by reference.
        int pOut, qOut;
    } cases[] = {
        {"bracket (G) at 20", 0, Row("(G)oodbye", 20), 2, 70, true, 20, 29},
        {"bracket item at column 0", 0, "(A)bc   more", 0, 70, true, 0, 12},
        {"bracket ) at column 1 starts left of the row", 0, "x)abc", 1, 70, false, 1, 70},
        {"bracket beyond q", 0, Row("(G)o", 40), 2, 30, false, 2, 30},
        {"bracket end skips Big5 to column 132", 0, big5Tail, 2, 132, true, 100, 133},
        {"marker (G) at 20", 1, Row("(G)oodbye   ", 20), 25, 70, true, 20, 29},
        {"marker below column 4", 1, "(G)oodbye", 3, 70, false, 3, 70},
        {"marker X) at column 1 scans only to 2", 1, " X)yzzy  ", 5, 70, false, 5, 70},
        {"marker from column 76 keeps q", 1, Row("(X)yz", 76), 78, 90, true, 76, 90},
        {"marker too short", 1, Row("(X)y   ", 30), 31, 70, false, 30, 34},
        {"word Help", 2, Row("Help   more", 20), 22, 70, true, 19, 25},
        {"word Exit", 2, Row("Exit   ", 20), 21, 70, true, 19, -1},
        {"word on a blank", 2, Row("Help", 20), 10, 70, false, 10, 70},
        {"word ending in Big5", 2, Row("Go" + B5("中") + "   ", 20), 21, 70, false, 20, 24},
        {"word from column 76 keeps q", 2, std::string(129, ' ') + "abcd", 132, 133, true, 128, 134},
        {"word from column 76, q past the row", 2, std::string(129, ' ') + "abcd", 132, 140, false, 129, 140},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string row = c.row;
        // Pads every row with blanks to 133 columns, the width the finders scan. The word cases
        // rely on this: 129 blanks plus "abcd" end exactly at 133.
        row.resize(133, ' ');
        int p = c.p, q = c.q;
        const bool found = c.finder == 0   ? FindBracketItem(row, p, q)
                           : c.finder == 1 ? FindMarkerItem(row, p, q)
                                           : FindWordItem(row, p, q);
        EXPECT_EQ(found, c.found);
        EXPECT_EQ(p, c.pOut);
        EXPECT_EQ(q, c.qOut);
    }
}

// NavKeyPieces turns an action into key pieces. MoveToRow compares caret with click: 9 against 6
// gives three ups, 6 against 9 gives three downs, and equal rows give nothing. EditAt sends
// "\x01", then one up per row from caret 10 to click 6 (four), then rights toward the column.
TEST(Navigation, ActionsSendTheirKeys) {
    using enum TNavAction;
    // Only "short text" (10 characters) is text. So EditAt at column 40 sends 10 rights, not 40,
    // while column 3 sends exactly 3.
    const std::string row = "short text   ";
    struct Case {
        TNavAction action;
        int col, caret, click;
        std::vector<std::string> sends;
    } cases[] = {
        {Up, 0, 0, 0, {kUp}},       {Down, 0, 0, 0, {kDown}},        {Left, 0, 0, 0, {kLeft}},
        {Right, 0, 0, 0, {kRight}}, {Enter, 0, 0, 0, {"\r"}},          {PageUp, 0, 0, 0, {"\x1b[5~"}},
        {PageDown, 0, 0, 0, {"\x1b[6~"}},
        {MoveToRow, 0, 9, 6, Times(kUp, 3)}, {MoveToRow, 0, 6, 9, Times(kDown, 3)}, {MoveToRow, 0, 5, 5, {}},
        {EditAt, 40, 10, 6, Cat(Cat({"\x01"}, Times(kUp, 4)), Times(kRight, 10))},
        {EditAt, 3, 6, 6, Cat({"\x01"}, Times(kRight, 3))},
        {Home, 0, 0, 0, {"\x1b[1~"}}, {End, 0, 0, 0, {"\x1b[4~"}}, {Write, 0, 0, 0, {"w"}},
        {None, 0, 0, 0, {}},        {static_cast<TNavAction>(13), 0, 0, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.action));
        // The value 13, outside the named actions, is expected to yield no keys at all.
        EXPECT_EQ(NavKeyPieces(c.action, c.col, c.caret, c.click, row), c.sends);
    }
}

// c is the mouse row, d the mouse column and caret the row the board's cursor is on. hover and
// click are what HoverAt and ClickKeys must return.
struct GroupCase {
    const char* name;
    std::function<void(BoardScreen&)> draw;
    int c, d, caret;
    THover hover;
    std::vector<std::string> click;
};

// A hover that only sets the cursor shape, with no item underlined.
THover Cursor(int k) { return THover{k, false, 0, 0, 0}; }
// A hover with a cursor shape plus the underlined item's row and its left and right columns.
THover Under(int k, int row, int left, int right) { return THover{k, true, row, left, right}; }

TEST(HoverAndClick, PerGroup) {
    auto article = [](BoardScreen& b) { b.Put(23, 10, B5("閱讀文章")); };
    auto list = [](BoardScreen& b) {
        b.Put(0, 30, B5("看板列表"));
        ListRows(b);
    };
    auto mail = [](BoardScreen& b) {
        b.Put(0, 30, B5("【察看訊息"));
        ListRows(b);
    };
    auto editor = [](BoardScreen& b) {
        b.Put(23, 0, B5("編輯文章"));
        b.Put(6, 0, "short text");
    };
    // Item at row 5 with list rows 6..10 below it. With the caret on row 10, a click on the item
    // sends 10 - 5 = 5 ups and then Enter.
    auto bracketMenu = [](BoardScreen& b) {
        b.Put(0, 0, B5("【主功能表】"));
        b.Put(5, 20, "(A)nnounce");
        ListRows(b, 6, 10);
    };
    // In this menu a click on an item sends its letter and Enter. Hovering on the bracket column
    // 20 still underlines the item but a click there sends nothing.
    auto markerMenu = [](BoardScreen& b) {
        b.Put(0, 0, B5("主選單"));
        b.Put(12, 20, "(G)oodbye    ");
    };
    // The menu title is in GB2312, so the screen is recognised as Anthology and words like Help
    // and Exit are the items.
    auto wordMenu = [](BoardScreen& b) {
        b.Put(0, 0, UnicodeToGB2312(QString::fromUtf8("个人文集")));
        b.Put(12, 20, "Help   Exit   ");
    };
    auto chatMenu = [](BoardScreen& b) {
        b.Put(0, 0, B5("聊天選單"));
        b.Put(12, 10, "(T)alk");
    };
    // Example: in the list, with the caret on row 5, a click on row 8 sends 8 - 5 = 3 downs and
    // then Enter.
    const GroupCase cases[] = {
        // Paging (Reading): the cursor says up/down, the click pages by lines.
        {"article row 5", article, 5, 40, 23, Cursor(nc::Up), {kUp}},
        {"article row 15", article, 15, 40, 23, Cursor(nc::Down), {kDown}},
        {"article last row", article, 23, 40, 23, Cursor(nc::End), {"\r"}},
        {"article column 3", article, 10, 3, 23, Cursor(nc::Back), {kLeft}},
        {"article row 0", article, 0, 40, 23, Cursor(nc::PageUp), {kUp}},
        // Lists (BoardList).
        {"list select", list, 8, 30, 5, Under(nc::Hand, 8, 1, 78), Cat(Times(kDown, 3), {"\r"})},
        {"list page down", list, 15, 70, 5, Cursor(nc::PageDown), {"\x1b[6~"}},
        {"list page up", list, 5, 70, 5, Cursor(nc::PageUp), {"\x1b[5~"}},
        {"list below the last list row", list, 22, 30, 5, Cursor(nc::Default), {}},
        {"list title row", list, 0, 30, 5, Cursor(nc::Home), {"\x1b[1~"}},
        {"list last row", list, 23, 30, 5, Cursor(nc::End), {"\x1b[4~"}},
        {"list back", list, 8, 5, 5, Cursor(nc::Back), {kLeft}},
        // Messages (MessageList): last row pages down, 70 is the edge, selection by "w".
        {"messages last row", mail, 23, 30, 5, Cursor(nc::End), {"\x1b[6~"}},
        {"messages column 68", mail, 4, 68, 5, Cursor(nc::PageUp), Cat({kUp}, {"w"})},
        // Editor (Editor).
        {"editor", editor, 6, 40, 10, Cursor(nc::IBeam), Cat(Cat({"\x01"}, Times(kUp, 4)), Times(kRight, 10))},
        // Bracket menu (MainMenu).
        {"bracket item", bracketMenu, 5, 25, 10, Under(nc::Hand, 5, 20, 30), Cat(Times(kUp, 5), {"\r"})},
        {"bracket left of the item", bracketMenu, 5, 10, 10, Under(nc::Back, 5, 20, 30), {kLeft}},
        {"bracket caret row", bracketMenu, 10, 30, 10, Cursor(nc::Hand), {"\r"}},
        // Marker menu (MainSelect).
        {"marker item", markerMenu, 12, 25, 3, Under(nc::Hand, 12, 20, 29), {"G", "\r"}},
        {"marker on its bracket", markerMenu, 12, 20, 3, Under(nc::Hand, 12, 20, 29), {}},
        {"marker row 22", markerMenu, 22, 25, 3, Cursor(nc::Default), {}},
        {"marker nothing, left edge", markerMenu, 15, 5, 3, Cursor(nc::Back), {kLeft}},
        // Word menu (Anthology).
        {"word item", wordMenu, 12, 22, 3, Under(nc::Hand, 12, 19, 25), {"p", "\r"}},
        {"word Exit", wordMenu, 12, 28, 3, Cursor(nc::Back), {kLeft}},
        {"word outside rows", wordMenu, 5, 3, 3, Cursor(nc::Keep), {kLeft}},
        // Chat menu (ChatMenu).
        {"chat item", chatMenu, 12, 14, 3, Under(nc::Hand, 12, 10, 16), {"T", "\r"}},
        {"chat nothing keeps the cursor", chatMenu, 13, 14, 3, Cursor(nc::Keep), {}},
        // Not recognised.
        {"plain top", [](BoardScreen&) {}, 0, 40, 3, Cursor(nc::PageUp), {"\x1b[5~"}},
        {"plain last", [](BoardScreen&) {}, 23, 40, 3, Cursor(nc::PageDown), {"\x1b[6~"}},
        {"plain left", [](BoardScreen&) {}, 9, 4, 3, Cursor(nc::Back), {kLeft}},
        {"plain middle", [](BoardScreen&) {}, 9, 40, 3, Cursor(nc::Default), {"\r"}},
    };
    for (const GroupCase& c : cases) {
        SCOPED_TRACE(c.name);
        BoardScreen b;
        c.draw(b);
        // Hover and click are read from the same screen text, so both must agree on the group and
        // the item.
        const TScreenText s(b.screen);
        EXPECT_EQ(HoverAt(s, c.c, c.d), c.hover);
        EXPECT_EQ(ClickKeys(s, c.c, c.d, c.caret), c.click);
    }
}

TEST(HoverAndClick, ReadTheRowsShownWhenScrolledBack) {
    // An article screen scrolled into the history, a list on the live screen.
    BoardScreen b(24, 80, 100);
    b.Put(23, 10, B5("閱讀文章"));
    b.Put(5, 0, "article text");
    // Moving to the bottom row and feeding 24 line feeds pushes the whole article screen into the
    // scroll-back before the list is drawn.
    b.Feed("\x1b[24;1H" + std::string(24, '\n'));
    b.Put(0, 30, B5("看板列表"));
    ListRows(b);
    // An offset of -24 reads the rows shown 24 lines back, where the article still is.
    const TScreenText live(b.screen), shown(b.screen, -24);
    EXPECT_EQ(RecognizeScreen(live), TScreenKind::BoardList);
    EXPECT_EQ(RecognizeScreen(shown), TScreenKind::Reading);
    // The click is taken from the shown rows, so it pages like an article (down) rather than
    // acting on the live list.
    EXPECT_EQ(ClickKeys(shown, 15, 40, 23), std::vector<std::string>{kDown});
    EXPECT_EQ(std::string(shown.Row(5).substr(0, 12)), "article text");
}

// 79 'a' and two blanks put the text at column 81. With 100 passed the hint returns it trimmed of
// blanks; with 80 it returns an empty string.
TEST(Hint, WideRows) {
    std::string row = std::string(79, 'a') + "  beyond the edge " + std::string(50, ' ');
    row.resize(133, ' ');
    EXPECT_EQ(WideRowHint(row, 100), "beyond the edge");
    EXPECT_EQ(WideRowHint(row, 80), "");
}
