// Terminal application model: board screen recognition, the item finders, hover and click rules.
#include "app/model/mousenav.h"

#include <algorithm>

namespace norva {

// Patterns as Big5 bytes (text in the comment).
const std::array<TScreenKindEntry, 44> ScreenKindTable = {{
    {23, "\xBF\xEF\xC5\xAA\xA4\xE5\xB3\xB9", TScreenKind::Paging},          // 選讀文章
    {23, "\xC2\x73\xC4\xFD", TScreenKind::Paging},                          // 瀏覽
    {23, "\xA4\x55\xAD\xB1\xC1\xD9\xA6\xB3", TScreenKind::Paging},          // 下面還有
    {23, "\xBE\x5C\xC5\xAA\xA4\xE5\xB3\xB9", TScreenKind::Reading},         // 閱讀文章
    {23, "\xA5\x44\xC3\x44\xBE\x5C\xC5\xAA", TScreenKind::Reading},         // 主題閱讀
    {0, "\xAC\xDD\xAA\x4F\xA6\x43\xAA\xED", TScreenKind::BoardList},        // 看板列表
    {0, "\xB0\x51\xBD\xD7\xB0\xCF\xA6\x43\xAA\xED", TScreenKind::BoardList},  // 討論區列表
    {0, "\xA1\x69\xA4\xC0\xC3\xFE\xAC\xDD\xAA\x4F", TScreenKind::RoomMenu},  // 【分類看板
    {0, "\xAA\x4F\xA5\x44", TScreenKind::ArticleList},                      // 板主
    {0, "\xA8\xCF\xA5\xCE\xAA\xCC\xA6\x43\xAA\xED", TScreenKind::UserList},  // 使用者列表
    {2, "No.", TScreenKind::UserList},
    {23, "Ctrl-Q \xA8\x44\xB1\xCF", TScreenKind::Editor},                   // Ctrl-Q 求救
    {23, "\xBD\x73\xBF\xE8\xA4\xE5\xB3\xB9", TScreenKind::Editor},          // 編輯文章
    {23, "\xBD\x73\xBF\xE8", TScreenKind::Editor},                          // 編輯
    {0, "\xA1\x69\xA5\x44\xA5\x5C\xAF\xE0\xAA\xED", TScreenKind::MainMenu},  // 【主功能表
    {0, "\xA1\x69\xA5\xF0\xB6\x7E\xB2\xE1\xA4\xD1", TScreenKind::RoomMenu},  // 【休閑聊天
    {0, "\xA1\x69\xAE\x54\xBC\xD6\xB2\xE1\xA4\xD1", TScreenKind::RoomMenu},  // 【娛樂聊天
    {0, "\xA1\x69\xA9\xFA\xA4\xEB\xA4\xAD\xAA\xF7\xA6\xE6", TScreenKind::RoomMenu},  // 【明月五金行
    {0, "\xA1\x69\xAD\xB7\xB1\xA1\xC2\x49\xBA\x71", TScreenKind::RoomMenu},  // 【風情點歌
    {0, "\xA1\x69\xB4\xE5\xC0\xB8\xA4\x6A\xC6\x55", TScreenKind::RoomMenu},  // 【游戲大廳
    {0, "\xA1\x69\xA4\x40\xA5\xCD\xA6\x6E\xBD\xE4", TScreenKind::RoomMenu},  // 【一生好賭
    {0, "\xA1\x69\xBA\xEB\xB5\xD8\xA4\xE5\xB3\xB9", TScreenKind::DigestList},  // 【精華文章
    {0, "\xA1\x69\xB8\x73\xB2\xD5\xA5\x5C\xAF\xE0", TScreenKind::GroupList},  // 【群組功能
    {0, "\xA1\x69\xB9\x71\xA4\x6C\xB6\x6C\xA5\xF3", TScreenKind::MailMenu},  // 【電子郵件
    {0, "\xA1\x69\xB6\x6C\xA5\xF3\xBF\xEF\xB3\xE6", TScreenKind::MailList},  // 【郵件選單
    {0, "\xA1\x69\xAD\xD3\xA4\x48\xB3\x5D\xA9\x77", TScreenKind::SettingsMenu},  // 【個人設定
    {0, "\xA1\x69\xBA\xF4\xA9\x49\xB4\xE5\xC0\xB8", TScreenKind::GameMenu},  // 【網呼游戲
    {0, "\xA1\x69\xA6\x6E\xA4\xCD\xA6\x57\xB3\xE6", TScreenKind::FriendList},  // 【好友名單
    {0, "\xA1\x69\xB9\xEE\xAC\xDD\xB0\x54\xAE\xA7", TScreenKind::MessageList},  // 【察看訊息
    {2, "\xBD\x73\xB8\xB9", TScreenKind::NumberedList},                     // 編號
    {2, "\xA5\xFE\xB3\xA1", TScreenKind::NumberedList},                     // 全部
    {2, "\xC1\x60\xBC\xC6", TScreenKind::NumberedList},                     // 總數
    {0, "\xA5\x44\xBF\xEF\xB3\xE6", TScreenKind::MainSelect},               // 主選單
    {0, "\xB0\x51\xBD\xD7\xB0\xCF\xBF\xEF\xB3\xE6", TScreenKind::DiscussMenu},  // 討論區選單
    {0, "\xAF\x53\xA7\x4F\xAA\x41\xB0\xC8", TScreenKind::DiscussMenu},      // 特別服務
    {0, "\xB2\xE1\xA4\xD1\xBF\xEF\xB3\xE6", TScreenKind::ChatMenu},         // 聊天選單
    {0, "\xBD\xCD\xA4\xD1\xBB\xA1\xA6\x61", TScreenKind::TalkMenu},         // 談天說地
    {0, "\xB5\xE6\xC3\xD0", TScreenKind::RecipeMenu},                       // 菜譜
    {0, "\xB3\x42\xB2\x7A\xAB\x48\xBA\xE0\xBF\xEF\xB3\xE6", TScreenKind::MailHandling},  // 處理信箋選單
    {0, "\xBF\xEF\xB3\xE6", TScreenKind::Menu},                             // 選單
    {0, "\xB5\xE6\xB3\xE6", TScreenKind::Menu},                             // 菜單
    {0, "\xB8\xF6\xC8\xCB\xCE\xC4\xBC\xAF", TScreenKind::Anthology},        // 个人文集 (GB2312)
    {0, "\xA1\x69", TScreenKind::TitledMenu},                               // 【
    {23, "\xA4\xE5\xB3\xB9\xBF\xEF\xC5\xAA", TScreenKind::Reading},         // 文章選讀
}};

namespace {

constexpr int kMaxCol = TLine::Cells - 1;  // 132

// A cell of the row; outside 0..132 a blank.
uint8_t At(std::string_view row, int c) {
    // Columns past the row's own length read as blanks too, so every finder can scan a full
    // 133-cell width on short rows without bounds checks.
    return c < 0 || c > kMaxCol || c >= static_cast<int>(row.size()) ? 0x20 : static_cast<uint8_t>(row[c]);
}
// Out-of-range cells count as blanks, so a run of three blanks is always found at or beyond the
// row's end.
bool ThreeBlanks(std::string_view row, int a, int b, int c) {
    return At(row, a) == ' ' && At(row, b) == ' ' && At(row, c) == ' ';
}
bool In(TScreenKind kind, std::initializer_list<TScreenKind> kinds) {
    return std::find(kinds.begin(), kinds.end(), kind) != kinds.end();
}

// Lists of entries, menus of bracketed items "(A)...", menus of marked items.
const std::initializer_list<TScreenKind> kListKinds = {
    TScreenKind::BoardList, TScreenKind::ArticleList, TScreenKind::UserList,    TScreenKind::DigestList,
    TScreenKind::GroupList, TScreenKind::MailList,    TScreenKind::FriendList,  TScreenKind::MessageList,
    TScreenKind::NumberedList,
};
// These kinds are tested before the marker menus in HoverAt and ClickKeys, so a kind in both lists
// would take the bracket rules.
const std::initializer_list<TScreenKind> kBracketMenus = {
    TScreenKind::MainMenu, TScreenKind::RoomMenu, TScreenKind::MailMenu, TScreenKind::SettingsMenu,
    TScreenKind::GameMenu,
};
const std::initializer_list<TScreenKind> kMarkerMenus = {
    TScreenKind::MainSelect, TScreenKind::RecipeMenu, TScreenKind::Menu, TScreenKind::TitledMenu,
    TScreenKind::MailHandling,
};

// FindBracketItem(row, 2, 70) of the clicked row: the "first bracket" p and q.
void FirstBracket(std::string_view row, int& p, int& q) {
    // FindBracketItem can rewrite p and q and still fail (through its final p < q test), so both
    // are set again on failure. Later rules then fall back to 2 and 70.
    p = 2;
    q = 70;
    if (!FindBracketItem(row, p, q)) {
        p = 2;
        q = 70;
    }
}

}  // namespace

TScreenKind RecognizeScreen(const TScreenText& s) {
    // Table order decides ties: the first matching entry wins. Longer patterns must therefore
    // precede any shorter pattern they contain, and the single-bracket TitledMenu entry near the
    // end only catches row-0 titles that no earlier entry matched.
    for (const TScreenKindEntry& e : ScreenKindTable) {
        // An entry marked 23 means the screen's last row, so screens of other heights are still
        // recognised.
        const int row = e.Row == kLastRowMark ? s.Last() : e.Row;
        if (Contains(s.Row(row), e.Pattern)) return e.Kind;
    }
    return TScreenKind::None;
}

bool RowHasNoText(std::string_view row, int n) {
    // Both limits apply: n is the caller's column, and kMaxCol stops the scan at cell 132.
    for (int c = 0; c <= n && c <= kMaxCol; ++c)
        if (At(row, c) >= 97) return false;
    return true;
}

int LastListRow(const TScreenText& s) {
    // The last row is never examined, and rows 0..2 are never returned except as the fallback.
    for (int r = s.Rows() - 2; r >= 3; --r)
        if (!RowHasNoText(s.Row(r), 79)) return r;
    // With 2 returned, callers that test c > LastListRow(s) treat every row from 3 down as beyond
    // the list.
    return 2;
}

bool FindBracketItem(std::string_view row, int& p, int& q) {
    // A negative start is clamped to 0 and an end past 132 to 132.
    int i = std::max(p, 0);
    const int last = std::min(q, kMaxCol);
    while (i <= last && At(row, i) != ')' && At(row, i) != ']') ++i;
    if (i > last) return false;
    // The closing bracket or parenthesis is taken to sit two cells right of the item's start, so
    // ")" at column 6 gives p = 4, as in "(A)" at columns 4..6.
    if (i - 2 < 0) return false;  // the opening bracket would lie left of the row
    p = i - 2;
    // The item's end is searched from p + 30. It first moves right while cells are 160 or more,
    // then left past cells below 41. For example, with p = 4 and text ending at column 29 followed
    // by blanks, j falls from 34 to 29 and q becomes 30.
    int j = std::min(p + 30, kMaxCol);
    while (j < kMaxCol && At(row, j) >= 160) ++j;
    while (j >= p && At(row, j) < 41) --j;
    q = j + 1;
    // When the backward scan passes p, q ends equal to p and the item is rejected, but p and q
    // stay overwritten.
    return p < q;
}

bool FindMarkerItem(std::string_view row, int& p, int& q) {
    // Starts left of column 4 are rejected outright.
    if (p < 4) return false;
    int i = std::min(p, kMaxCol);
    // The scan runs leftward from the start column. It stops at an opening "(" or "[", or at a
    // cell whose next two cells are an uppercase letter or digit and ")". Either way p becomes the
    // cell just before the item's key.
    for (; i >= 2; --i) {
        const uint8_t t = At(row, i), key = At(row, i + 1);
        if (t == '(' || t == '[') break;
        if (At(row, i + 2) == ')' && ((key >= 'A' && key <= 'Z') || (key >= '0' && key <= '9'))) break;
    }
    if (i < 2) return false;
    p = i;
    if (p < 76) {
        // From a start left of column 76, the end is the first cell, no further right than 78,
        // that begins three blanks. From column 76 or later, q keeps the caller's value.
        int j = p;
        while (j <= 78 && !ThreeBlanks(row, j, j + 1, j + 2)) ++j;
        if (j > 78) return false;
        q = j;
    }
    // Items under five cells wide are rejected. For example, "(B)Board" at columns 4..11 with
    // blanks from 12 gives p = 4 and q = 12.
    return q - p >= 5;
}

// The item of a list menu (DiscussMenu, ChatMenu, TalkMenu) under display column d, in
// p..q: a marker item up to column 58 on DiscussMenu, else a bracketed one in the
// column's half (ChatMenu: columns 2 to 30).
static bool FindListItem(TScreenKind kind, std::string_view row, int d, int& p, int& q) {
    // A DiscussMenu item is searched leftward from the hovered column, with 58 as the end used
    // only when the marker sits at column 76 or later.
    if (kind == TScreenKind::DiscussMenu) {
        p = d;
        q = 58;
        return FindMarkerItem(row, p, q);
    }
    // Other menus search a fixed span. ChatMenu always uses 2..30; the rest use 2..40 when d < 40,
    // else 40..78.
    p = kind == TScreenKind::ChatMenu || d < 40 ? 2 : 40;
    q = kind == TScreenKind::ChatMenu ? 30 : d < 40 ? 40 : 78;
    return FindBracketItem(row, p, q);
}

bool FindWordItem(std::string_view row, int& p, int& q) {
    // The start must be column 4 or later and must not be a blank; a click between words finds
    // nothing.
    if (p < 4 || At(row, p) == ' ') return false;
    // The scan moves left until cell i and the two before it are blank. Since i+1 failed that
    // test, p = i + 1 is the word's first non-blank cell.
    int i = std::min(p, kMaxCol);
    while (i > 1 && !ThreeBlanks(row, i, i - 1, i - 2)) --i;
    // A word with no three-blank run before it, reaching column 1, is rejected.
    if (i <= 1) return false;
    p = i + 1;
    if (p < 76) {
        int j = p;
        while (j <= 78 && !ThreeBlanks(row, j, j + 1, j + 2)) ++j;
        if (j > 78) return false;
        q = j;
    }
    // The cell before q is the word's last cell, and it must pass IsWordChar.
    if (!IsWordChar(At(row, q - 1))) return false;
    // The substring spans p..q inclusive, so it includes the first trailing blank; any "Exit" in
    // the word marks the item.
    const bool exitItem = q >= p && row.substr(static_cast<size_t>(p), static_cast<size_t>(q - p + 1)).find("Exit") !=
                                        std::string_view::npos;
    // The returned span is widened by one cell on each side. After this, q - 2 is the word's last
    // cell, which ClickKeys sends as the key.
    p = p - 1;
    q = q + 1;
    if (exitItem) q = -1;
    return true;
}

THover HoverAt(const TScreenText& s, int c, int d) {
    using namespace navcursor;
    const TScreenKind kind = RecognizeScreen(s);
    const std::string_view row = s.Row(c);
    const int last = s.Last();
    THover h;
    // A lambda sets the underline of the hovered row; cursor() returns a copy of h, so it must run
    // after any underline.
    auto underline = [&](int left, int right) {
        h.Underline = true;
        h.Row = c;
        h.Left = left;
        h.Right = right;
    };
    auto cursor = [&](int k) {
        h.Cursor = k;
        return h;
    };
    // In lists, the left ten columns mean Back before any row test. Rows 0, 1..2 and the last row
    // then choose Home, PageUp and End. Rows below the list's last text get Default. The right
    // margin past column 65 pages by screen half (rows above 12 go up).
    if (In(kind, kListKinds)) {
        if (d < 10) return cursor(Back);
        if (c == 0) return cursor(Home);
        if (c < 3) return cursor(PageUp);
        if (c == last) return cursor(End);
        if (c > LastListRow(s)) return cursor(Default);
        if (d > 65) return cursor(c > 11 ? PageDown : PageUp);
        underline(1, 78);
        return cursor(Hand);
    }
    if (kind == TScreenKind::Editor) return cursor(IBeam);
    if (In(kind, kBracketMenus)) {
        // Without an underlined item, p is normally still 1, so only column 0 shows Back.
        int p = 1, q = 70;
        if (c >= 3 && c <= LastListRow(s) && FindBracketItem(row, p, q)) underline(p, q);
        return cursor(d < p ? Back : Hand);
    }
    // Row 0 is tested before the left margin here, so its cell 0 shows PageUp rather than Back.
    if (kind == TScreenKind::Paging || kind == TScreenKind::Reading) {
        if (c == 0) return cursor(PageUp);
        if (d < 10) return cursor(Back);
        if (c == last) return cursor(End);
        return cursor(c <= 11 ? Up : Down);
    }
    // Only fbQ is used by the hover rules, as the end passed to the marker and word finders.
    int fbP, fbQ;
    FirstBracket(row, fbP, fbQ);
    if (In(kind, kMarkerMenus)) {
        // Rows 22 and below are excluded for every marker menu. Rows up to 8 are excluded for all
        // except MailHandling.
        if (c >= 22 || (c <= 8 && kind != TScreenKind::MailHandling)) return cursor(Default);
        int p = d, q = fbQ;
        if (FindMarkerItem(row, p, q)) {
            underline(p, q);
            return cursor(d < p ? Back : Hand);
        }
        return cursor(d < 10 ? Back : Default);
    }
    // Only rows 9 through the row above the last one hold items for the list menus and the
    // anthology.
    const bool middle = c > 8 && c < last;
    if (kind == TScreenKind::DiscussMenu || kind == TScreenKind::ChatMenu || kind == TScreenKind::TalkMenu) {
        if (!middle) return cursor(Default);
        int p, q;
        const bool found = FindListItem(kind, row, d, p, q);
        if (!found) return cursor(Keep);
        underline(p, q);
        // DiscussMenu items always show the hand. In the other two menus, a column left of the
        // item shows Back.
        return cursor(kind == TScreenKind::DiscussMenu || d >= p ? Hand : Back);
    }
    if (kind == TScreenKind::Anthology) {
        if (!middle) return cursor(Keep);
        int p = d, q = fbQ;
        if (!FindWordItem(row, p, q)) return cursor(Keep);
        if (q == -1) return cursor(Back);  // an "Exit" item: back, nothing underlined
        underline(p, q);
        return cursor(d < 5 ? Back : Hand);
    }
    // These defaults apply to None and to any kind not handled above.
    if (c == 0) return cursor(PageUp);
    if (c == last) return cursor(PageDown);
    if (d < 10) return cursor(Back);
    return cursor(Default);
}

std::vector<std::string> NavKeyPieces(TNavAction action, int clickCol, int caretRow, int clickRow,
                                      std::string_view clickRowText) {
    std::vector<std::string> out;
    // The lambda emits up-arrows when the clicked row is above the caret, else down-arrows, one
    // per row. For example, caret row 5 and click row 8 give three down-arrows; equal rows give
    // none.
    auto arrows = [&] {
        for (int i = clickRow; i < caretRow; ++i) out.emplace_back("\x1b[A");
        for (int i = caretRow; i < clickRow; ++i) out.emplace_back("\x1b[B");
    };
    switch (action) {
    case TNavAction::Up: out.emplace_back("\x1b[A"); break;
    case TNavAction::Down: out.emplace_back("\x1b[B"); break;
    case TNavAction::Left: out.emplace_back("\x1b[D"); break;
    case TNavAction::Right: out.emplace_back("\x1b[C"); break;
    case TNavAction::Enter: out.emplace_back("\r"); break;
    case TNavAction::PageUp: out.emplace_back("\x1b[5~"); break;
    case TNavAction::PageDown: out.emplace_back("\x1b[6~"); break;
    case TNavAction::MoveToRow: arrows(); break;
    case TNavAction::EditAt: {
        out.emplace_back("\x01");
        arrows();
        // Trailing bytes of 0x20 or less are dropped, so the caret moves right at most to the
        // row's last visible byte. For example, "abc  " with a click at column 10 gives three
        // right-arrows.
        int len = static_cast<int>(clickRowText.size());
        while (len > 0 && static_cast<uint8_t>(clickRowText[len - 1]) <= 0x20) --len;
        for (int i = 0; i < std::min(clickCol, len); ++i) out.emplace_back("\x1b[C");
        break;
    }
    case TNavAction::Home: out.emplace_back("\x1b[1~"); break;
    case TNavAction::End: out.emplace_back("\x1b[4~"); break;
    case TNavAction::Write: out.emplace_back("w"); break;
    case TNavAction::None: break;
    }
    return out;
}

std::vector<std::string> ClickKeys(const TScreenText& s, int c, int d, int caretRow) {
    const TScreenKind kind = RecognizeScreen(s);
    const std::string_view row = s.Row(c);
    const int last = s.Last();
    using enum TNavAction;
    std::vector<std::string> out;
    // Each call appends to out and returns a copy of it, so consecutive act calls accumulate:
    // MoveToRow's arrows come before the Enter or "w".
    auto act = [&](TNavAction action) {
        for (std::string& piece : NavKeyPieces(action, d, caretRow, c, row)) out.push_back(std::move(piece));
        return out;
    };
    // The lambda sends the single byte found at that cell of the clicked row, then Enter.
    auto keyAndEnter = [&](int col) {
        out.emplace_back(1, static_cast<char>(At(row, col)));
        return act(Enter);
    };
    // Only fbP is read by the click rules, as the left margin of the bracket and list menus; fbQ
    // serves as the finders' end column.
    int fbP, fbQ;
    FirstBracket(row, fbP, fbQ);
    // Unlike the hover, a click on row 0 of an article sends Up. The halves send PageUp or
    // PageDown here, but plain Up or Down when reading.
    if (kind == TScreenKind::Paging) {
        if (c == 0) return act(Up);
        if (d < 10) return act(Left);
        if (c == last) return act(End);
        return act(c <= 11 ? PageUp : PageDown);
    }
    if (kind == TScreenKind::Reading) {
        if (c == 0) return act(Up);
        if (d < 10) return act(Left);
        if (c == last) return act(Enter);
        return act(c <= 11 ? Up : Down);
    }
    if (In(kind, kListKinds)) {
        const bool messages = kind == TScreenKind::MessageList;
        if (d < 10) return act(Left);
        if (c == 0) return act(Home);
        if (c < 3) return act(PageUp);
        // MessageList differs in three ways: its last row pages down, its right margin starts past
        // column 70 instead of 65, and an entry is answered with "w" instead of opened with Enter.
        if (c == last) return act(messages ? PageDown : End);
        // A click below the list's last text sends nothing.
        if (c > LastListRow(s)) return out;
        if (d > (messages ? 70 : 65)) return act(c > 11 ? PageDown : PageUp);
        act(MoveToRow);
        return act(messages ? Write : Enter);
    }
    if (kind == TScreenKind::Editor) return act(EditAt);
    if (In(kind, kBracketMenus)) {
        if (c < 3) return act(Left);
        if (c == last) return act(PageDown);
        // Clicks left of the row's first bracketed item go back. With no item, that margin is
        // column 2.
        if (d < fbP) return act(Left);
        // When the caret is already on the clicked row, no arrows are needed, only Enter.
        if (c == caretRow) return act(Enter);
        act(MoveToRow);
        return act(Enter);
    }
    if (In(kind, kMarkerMenus)) {
        if (c >= 22 || (c <= 8 && kind != TScreenKind::MailHandling)) return out;
        int p = d, q = fbQ;
        // The click must fall right of the item's start. p + 1 is the key cell after "(" or before
        // ")", so "(B)Board" sends "B" and Enter.
        if (FindMarkerItem(row, p, q) && d > p) return keyAndEnter(p + 1);
        if (d < 10) return act(Left);
        return out;
    }
    if (kind == TScreenKind::DiscussMenu || kind == TScreenKind::ChatMenu || kind == TScreenKind::TalkMenu) {
        // TalkMenu also accepts its last row; the other two stop one row above it.
        const bool rowsOk = kind == TScreenKind::TalkMenu ? c > 8 : c > 8 && c < last;
        // Outside the item rows, only a click left of the first bracketed item sends Left.
        if (!rowsOk) return d < fbP ? act(Left) : out;
        int p, q;
        const bool found = FindListItem(kind, row, d, p, q);
        if (found && d > p) return keyAndEnter(p + 1);
        // Without a usable item, p keeps whatever FindListItem left, and only a click left of it
        // sends Left.
        return d < p ? act(Left) : out;
    }
    if (kind == TScreenKind::Anthology) {
        if (!(c > 8 && c < last)) return d < 5 ? act(Left) : out;
        int p = d, q = fbQ;
        if (!FindWordItem(row, p, q)) return d < 5 ? act(Left) : out;
        // An "Exit" word sends Left rather than its key.
        if (q == -1) return act(Left);
        // q - 2 is the word's last cell after the widening; that byte is sent as the key, then
        // Enter.
        if (IsWordChar(At(row, q - 2))) return keyAndEnter(q - 2);
        return out;
    }
    // For None and unhandled kinds, a click anywhere below row 0 and above the last row, right of
    // column 9, sends Enter.
    if (c == 0) return act(PageUp);
    if (c == last) return act(PageDown);
    if (d < 10) return act(Left);
    return act(Enter);
}

std::string WideRowHint(std::string_view row, int cols) { return Trim(Cols(row, 79, cols - 1)); }

}  // namespace norva
