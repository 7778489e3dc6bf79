// Terminal application model: mouse navigation of board screens — which kind of screen
// is shown, the menu-item finders, what the cursor announces over a cell and which keys
// a click sends. Pure rules over the rows shown; the panel applies the results.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "app/model/screentext.h"

namespace norva {

// The kinds of board screen the mouse knows; what a hover shows and a click sends follow
// the kind.
enum class TScreenKind : uint8_t {
    None,           // not a screen the table knows
    Paging,         // an article with more below (選讀文章, 瀏覽, 下面還有)
    Reading,        // an article's read prompt (閱讀文章, 主題閱讀, 文章選讀)
    BoardList,      // 看板列表, 討論區列表
    ArticleList,    // a board's articles (板主)
    UserList,       // 使用者列表, or "No." on row 2
    Editor,         // 編輯文章, Ctrl-Q 求救
    MainMenu,       // 【主功能表
    RoomMenu,       // 【分類看板, and the chat and game rooms' menus
    DigestList,     // 【精華文章
    GroupList,      // 【群組功能
    MailMenu,       // 【電子郵件
    MailList,       // 【郵件選單
    SettingsMenu,   // 【個人設定
    GameMenu,       // 【網呼游戲
    FriendList,     // 【好友名單
    MessageList,    // 【察看訊息
    NumberedList,   // 編號, 全部 or 總數 on row 2
    MainSelect,     // 主選單
    DiscussMenu,    // 討論區選單, 特別服務
    ChatMenu,       // 聊天選單
    TalkMenu,       // 談天說地
    RecipeMenu,     // 菜譜
    Menu,           // 選單, 菜單
    Anthology,      // 个人文集 (GB2312): a menu of words
    TitledMenu,     // a title in 【
    MailHandling,   // 處理信箋選單
};

// One entry of ScreenKindTable: the row (0, 2, or 23 for the last row, whatever the row
// count), the Big5 pattern looked for anywhere in that row's 133 bytes, the kind.
struct TScreenKindEntry {
    int Row;
    std::string_view Pattern;
    TScreenKind Kind;
};
inline constexpr int kLastRowMark = 23;
extern const std::array<TScreenKindEntry, 44> ScreenKindTable;

// The kind of the first entry whose pattern its row holds; None when none.
TScreenKind RecognizeScreen(const TScreenText& s);
// True when none of columns 0..n holds a byte of 97 or more.
bool RowHasNoText(std::string_view row, int n);
// From row Rows - 2 upwards, not above row 3, the first row with text; 2 when none.
int LastListRow(const TScreenText& s);

// The finders (row text; p and q in and out; columns 0..132 only).
bool FindBracketItem(std::string_view row, int& p, int& q);
bool FindMarkerItem(std::string_view row, int& p, int& q);
bool FindWordItem(std::string_view row, int& p, int& q);

// Mouse cursors: the numbered board cursors 0..7, and the platform's hand and I-beam.
namespace navcursor {
constexpr int Keep = -1;  // the cursor stays as it is
constexpr int Default = 0, Back = 1, PageDown = 2, PageUp = 3, Home = 4, End = 5, Up = 6, Down = 7;
constexpr int Hand = 8, IBeam = 9;
}  // namespace navcursor

// What hovering over (row c, column d) shows: a cursor and an underline of row Row from
// the left edge of column Left to the left edge of column Right (none when !Underline).
struct THover {
    int Cursor = navcursor::Default;
    bool Underline = false;
    int Row = 0, Left = 0, Right = 0;
    bool operator==(const THover&) const = default;
};
THover HoverAt(const TScreenText& s, int c, int d);

// What a click asks of the board: a key, the caret's move to the clicked row (MoveToRow),
// or, in the editor, to the clicked cell (EditAt: Ctrl-A, the rows, then the columns up
// to the row's text end).
enum class TNavAction : uint8_t {
    None, Up, Down, Left, Right, Enter, PageUp, PageDown, MoveToRow, EditAt, Home, End,
    Write,  // "w": answer the message of the row
};

// The sends of a navigation action (None sends nothing).
std::vector<std::string> NavKeyPieces(TNavAction action, int clickCol, int caretRow, int clickRow,
                                      std::string_view clickRowText);
// The sends of a click on (row c, column d) with the caret on caretRow, in order.
std::vector<std::string> ClickKeys(const TScreenText& s, int c, int d, int caretRow);

// Bytes of a row beyond the 80th column, for the hint over a wide board screen:
// columns 79..cols-1, trimmed.
std::string WideRowHint(std::string_view row, int cols);

}  // namespace norva
