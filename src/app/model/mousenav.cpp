// Terminal application model: board screen recognition, the item finders, hover and click rules.
#include "app/model/mousenav.h"

#include <algorithm>

namespace norva {

// Patterns as Big5 bytes (text in the comment).
const std::array<TScreenKindEntry, 44> ScreenKindTable = {{
    {23, "\xBF\xEF\xC5\xAA\xA4\xE5\xB3\xB9", 2},              // 選讀文章
    {23, "\xC2\x73\xC4\xFD", 2},                              // 瀏覽
    {23, "\xA4\x55\xAD\xB1\xC1\xD9\xA6\xB3", 2},              // 下面還有
    {23, "\xBE\x5C\xC5\xAA\xA4\xE5\xB3\xB9", 3},              // 閱讀文章
    {23, "\xA5\x44\xC3\x44\xBE\x5C\xC5\xAA", 3},              // 主題閱讀
    {0, "\xAC\xDD\xAA\x4F\xA6\x43\xAA\xED", 4},               // 看板列表
    {0, "\xB0\x51\xBD\xD7\xB0\xCF\xA6\x43\xAA\xED", 4},       // 討論區列表
    {0, "\xA1\x69\xA4\xC0\xC3\xFE\xAC\xDD\xAA\x4F", 9},       // 【分類看板
    {0, "\xAA\x4F\xA5\x44", 5},                               // 板主
    {0, "\xA8\xCF\xA5\xCE\xAA\xCC\xA6\x43\xAA\xED", 6},       // 使用者列表
    {2, "No.", 6},
    {23, "Ctrl-Q \xA8\x44\xB1\xCF", 7},                       // Ctrl-Q 求救
    {23, "\xBD\x73\xBF\xE8\xA4\xE5\xB3\xB9", 7},              // 編輯文章
    {23, "\xBD\x73\xBF\xE8", 7},                              // 編輯
    {0, "\xA1\x69\xA5\x44\xA5\x5C\xAF\xE0\xAA\xED", 8},       // 【主功能表
    {0, "\xA1\x69\xA5\xF0\xB6\x7E\xB2\xE1\xA4\xD1", 9},       // 【休閑聊天
    {0, "\xA1\x69\xAE\x54\xBC\xD6\xB2\xE1\xA4\xD1", 9},       // 【娛樂聊天
    {0, "\xA1\x69\xA9\xFA\xA4\xEB\xA4\xAD\xAA\xF7\xA6\xE6", 9},  // 【明月五金行
    {0, "\xA1\x69\xAD\xB7\xB1\xA1\xC2\x49\xBA\x71", 9},       // 【風情點歌
    {0, "\xA1\x69\xB4\xE5\xC0\xB8\xA4\x6A\xC6\x55", 9},       // 【游戲大廳
    {0, "\xA1\x69\xA4\x40\xA5\xCD\xA6\x6E\xBD\xE4", 9},       // 【一生好賭
    {0, "\xA1\x69\xBA\xEB\xB5\xD8\xA4\xE5\xB3\xB9", 11},      // 【精華文章
    {0, "\xA1\x69\xB8\x73\xB2\xD5\xA5\x5C\xAF\xE0", 12},      // 【群組功能
    {0, "\xA1\x69\xB9\x71\xA4\x6C\xB6\x6C\xA5\xF3", 13},      // 【電子郵件
    {0, "\xA1\x69\xB6\x6C\xA5\xF3\xBF\xEF\xB3\xE6", 14},      // 【郵件選單
    {0, "\xA1\x69\xAD\xD3\xA4\x48\xB3\x5D\xA9\x77", 15},      // 【個人設定
    {0, "\xA1\x69\xBA\xF4\xA9\x49\xB4\xE5\xC0\xB8", 16},      // 【網呼游戲
    {0, "\xA1\x69\xA6\x6E\xA4\xCD\xA6\x57\xB3\xE6", 17},      // 【好友名單
    {0, "\xA1\x69\xB9\xEE\xAC\xDD\xB0\x54\xAE\xA7", 18},      // 【察看訊息
    {2, "\xBD\x73\xB8\xB9", 19},                              // 編號
    {2, "\xA5\xFE\xB3\xA1", 19},                              // 全部
    {2, "\xC1\x60\xBC\xC6", 19},                              // 總數
    {0, "\xA5\x44\xBF\xEF\xB3\xE6", 20},                      // 主選單
    {0, "\xB0\x51\xBD\xD7\xB0\xCF\xBF\xEF\xB3\xE6", 21},      // 討論區選單
    {0, "\xAF\x53\xA7\x4F\xAA\x41\xB0\xC8", 21},              // 特別服務
    {0, "\xB2\xE1\xA4\xD1\xBF\xEF\xB3\xE6", 22},              // 聊天選單
    {0, "\xBD\xCD\xA4\xD1\xBB\xA1\xA6\x61", 23},              // 談天說地
    {0, "\xB5\xE6\xC3\xD0", 24},                              // 菜譜
    {0, "\xB3\x42\xB2\x7A\xAB\x48\xBA\xE0\xBF\xEF\xB3\xE6", 30},  // 處理信箋選單
    {0, "\xBF\xEF\xB3\xE6", 25},                              // 選單
    {0, "\xB5\xE6\xB3\xE6", 25},                              // 菜單
    {0, "\xB8\xF6\xC8\xCB\xCE\xC4\xBC\xAF", 26},              // 个人文集 (GB2312)
    {0, "\xA1\x69", 29},                                      // 【
    {23, "\xA4\xE5\xB3\xB9\xBF\xEF\xC5\xAA", 3},              // 文章選讀
}};

namespace {

constexpr int kMaxCol = TLine::Cells - 1;  // 132

// A cell of the row; outside 0..132 a blank.
uint8_t At(std::string_view row, int c) {
    return c < 0 || c > kMaxCol || c >= static_cast<int>(row.size()) ? 0x20 : static_cast<uint8_t>(row[c]);
}
bool ThreeBlanks(std::string_view row, int a, int b, int c) {
    return At(row, a) == ' ' && At(row, b) == ' ' && At(row, c) == ' ';
}
bool In(int kind, std::initializer_list<int> kinds) {
    return std::find(kinds.begin(), kinds.end(), kind) != kinds.end();
}

const std::initializer_list<int> kListKinds = {4, 5, 6, 11, 12, 14, 17, 18, 19};
const std::initializer_list<int> kBracketMenus = {8, 9, 13, 15, 16};
const std::initializer_list<int> kMarkerMenus = {20, 24, 25, 29, 30};

// FindBracketItem(row, 2, 70) of the clicked row: the "first bracket" p and q.
void FirstBracket(std::string_view row, int& p, int& q) {
    p = 2;
    q = 70;
    if (!FindBracketItem(row, p, q)) {
        p = 2;
        q = 70;
    }
}

}  // namespace

int RecognizeScreen(const TScreenText& s) {
    for (const TScreenKindEntry& e : ScreenKindTable) {
        const int row = e.Row == kLastRowMark ? s.Last() : e.Row;
        if (Contains(s.Row(row), e.Pattern)) return e.Kind;
    }
    return 0;
}

bool RowHasNoText(std::string_view row, int n) {
    for (int c = 0; c <= n && c <= kMaxCol; ++c)
        if (At(row, c) >= 97) return false;
    return true;
}

int LastListRow(const TScreenText& s) {
    for (int r = s.Rows() - 2; r >= 3; --r)
        if (!RowHasNoText(s.Row(r), 79)) return r;
    return 2;
}

bool FindBracketItem(std::string_view row, int& p, int& q) {
    int i = std::max(p, 0);
    const int last = std::min(q, kMaxCol);
    while (i <= last && At(row, i) != ')' && At(row, i) != ']') ++i;
    if (i > last) return false;
    if (i - 2 < 0) return false;  // the opening bracket would lie left of the row
    p = i - 2;
    int j = std::min(p + 30, kMaxCol);
    while (j < kMaxCol && At(row, j) >= 160) ++j;
    while (j >= p && At(row, j) < 41) --j;
    q = j + 1;
    return p < q;
}

bool FindMarkerItem(std::string_view row, int& p, int& q) {
    if (p < 4) return false;
    int i = std::min(p, kMaxCol);
    for (; i >= 2; --i) {
        const uint8_t t = At(row, i), key = At(row, i + 1);
        if (t == '(' || t == '[') break;
        if (At(row, i + 2) == ')' && ((key >= 'A' && key <= 'Z') || (key >= '0' && key <= '9'))) break;
    }
    if (i < 2) return false;
    p = i;
    if (p < 76) {
        int j = p;
        while (j <= 78 && !ThreeBlanks(row, j, j + 1, j + 2)) ++j;
        if (j > 78) return false;
        q = j;
    }
    return q - p >= 5;
}

// The item of a list menu (kinds 21, 22, 23) under display column d, in p..q: a marker
// item up to column 58 for kind 21, else a bracketed one in the column's half (kind 22:
// columns 2 to 30).
static bool FindListItem(int kind, std::string_view row, int d, int& p, int& q) {
    if (kind == 21) {
        p = d;
        q = 58;
        return FindMarkerItem(row, p, q);
    }
    p = kind == 22 || d < 40 ? 2 : 40;
    q = kind == 22 ? 30 : d < 40 ? 40 : 78;
    return FindBracketItem(row, p, q);
}

bool FindWordItem(std::string_view row, int& p, int& q) {
    if (p < 4 || At(row, p) == ' ') return false;
    int i = std::min(p, kMaxCol);
    while (i > 1 && !ThreeBlanks(row, i, i - 1, i - 2)) --i;
    if (i <= 1) return false;
    p = i + 1;
    if (p < 76) {
        int j = p;
        while (j <= 78 && !ThreeBlanks(row, j, j + 1, j + 2)) ++j;
        if (j > 78) return false;
        q = j;
    }
    if (!IsWordChar(At(row, q - 1))) return false;
    const bool exitItem = q >= p && row.substr(static_cast<size_t>(p), static_cast<size_t>(q - p + 1)).find("Exit") !=
                                        std::string_view::npos;
    p = p - 1;
    q = q + 1;
    if (exitItem) q = -1;
    return true;
}

THover HoverAt(const TScreenText& s, int c, int d) {
    using namespace navcursor;
    const int kind = RecognizeScreen(s);
    const std::string_view row = s.Row(c);
    const int last = s.Last();
    THover h;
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
    if (kind == 7) return cursor(IBeam);
    if (In(kind, kBracketMenus)) {
        int p = 1, q = 70;
        if (c >= 3 && c <= LastListRow(s) && FindBracketItem(row, p, q)) underline(p, q);
        return cursor(d < p ? Back : Hand);
    }
    if (kind == 2 || kind == 3) {
        if (c == 0) return cursor(PageUp);
        if (d < 10) return cursor(Back);
        if (c == last) return cursor(End);
        return cursor(c <= 11 ? Up : Down);
    }
    int fbP, fbQ;
    FirstBracket(row, fbP, fbQ);
    if (In(kind, kMarkerMenus)) {
        if (c >= 22 || (c <= 8 && kind != 30)) return cursor(Default);
        int p = d, q = fbQ;
        if (FindMarkerItem(row, p, q)) {
            underline(p, q);
            return cursor(d < p ? Back : Hand);
        }
        return cursor(d < 10 ? Back : Default);
    }
    const bool middle = c > 8 && c < last;
    if (kind == 21 || kind == 22 || kind == 23) {
        if (!middle) return cursor(Default);
        int p, q;
        const bool found = FindListItem(kind, row, d, p, q);
        if (!found) return cursor(Keep);
        underline(p, q);
        return cursor(kind == 21 || d >= p ? Hand : Back);
    }
    if (kind == 26) {
        if (!middle) return cursor(Keep);
        int p = d, q = fbQ;
        if (!FindWordItem(row, p, q)) return cursor(Keep);
        if (q == -1) return cursor(Back);  // an "Exit" item: back, nothing underlined
        underline(p, q);
        return cursor(d < 5 ? Back : Hand);
    }
    if (c == 0) return cursor(PageUp);
    if (c == last) return cursor(PageDown);
    if (d < 10) return cursor(Back);
    return cursor(Default);
}

std::vector<std::string> NavKeyPieces(int action, int clickCol, int caretRow, int clickRow,
                                      std::string_view clickRowText) {
    std::vector<std::string> out;
    auto arrows = [&] {
        for (int i = clickRow; i < caretRow; ++i) out.emplace_back("\x1b[A");
        for (int i = caretRow; i < clickRow; ++i) out.emplace_back("\x1b[B");
    };
    switch (action) {
    case 1: out.emplace_back("\x1b[A"); break;
    case 2: out.emplace_back("\x1b[B"); break;
    case 3: out.emplace_back("\x1b[D"); break;
    case 4: out.emplace_back("\x1b[C"); break;
    case 5: out.emplace_back("\r"); break;
    case 6: out.emplace_back("\x1b[5~"); break;
    case 7: out.emplace_back("\x1b[6~"); break;
    case 8: arrows(); break;
    case 9: {
        out.emplace_back("\x01");
        arrows();
        int len = static_cast<int>(clickRowText.size());
        while (len > 0 && static_cast<uint8_t>(clickRowText[len - 1]) <= 0x20) --len;
        for (int i = 0; i < std::min(clickCol, len); ++i) out.emplace_back("\x1b[C");
        break;
    }
    case 10: out.emplace_back("\x1b[1~"); break;
    case 11: out.emplace_back("\x1b[4~"); break;
    case 12: out.emplace_back("w"); break;
    default: break;
    }
    return out;
}

std::vector<std::string> ClickKeys(const TScreenText& s, int c, int d, int caretRow) {
    const int kind = RecognizeScreen(s);
    const std::string_view row = s.Row(c);
    const int last = s.Last();
    std::vector<std::string> out;
    auto act = [&](int action) {
        for (std::string& piece : NavKeyPieces(action, d, caretRow, c, row)) out.push_back(std::move(piece));
        return out;
    };
    auto keyAndEnter = [&](int col) {
        out.emplace_back(1, static_cast<char>(At(row, col)));
        return act(5);
    };
    int fbP, fbQ;
    FirstBracket(row, fbP, fbQ);
    if (kind == 2) {
        if (c == 0) return act(1);
        if (d < 10) return act(3);
        if (c == last) return act(11);
        return act(c <= 11 ? 6 : 7);
    }
    if (kind == 3) {
        if (c == 0) return act(1);
        if (d < 10) return act(3);
        if (c == last) return act(5);
        return act(c <= 11 ? 1 : 2);
    }
    if (In(kind, {4, 5, 6, 11, 12, 14, 17, 19, 18})) {
        const bool messages = kind == 18;
        if (d < 10) return act(3);
        if (c == 0) return act(10);
        if (c < 3) return act(6);
        if (c == last) return act(messages ? 7 : 11);
        if (c > LastListRow(s)) return out;
        if (d > (messages ? 70 : 65)) return act(c > 11 ? 7 : 6);
        act(8);
        return act(messages ? 12 : 5);
    }
    if (kind == 7) return act(9);
    if (In(kind, kBracketMenus)) {
        if (c < 3) return act(3);
        if (c == last) return act(7);
        if (d < fbP) return act(3);
        if (c == caretRow) return act(5);
        act(8);
        return act(5);
    }
    if (In(kind, kMarkerMenus)) {
        if (c >= 22 || (c <= 8 && kind != 30)) return out;
        int p = d, q = fbQ;
        if (FindMarkerItem(row, p, q) && d > p) return keyAndEnter(p + 1);
        if (d < 10) return act(3);
        return out;
    }
    if (kind == 21 || kind == 22 || kind == 23) {
        const bool rowsOk = kind == 23 ? c > 8 : c > 8 && c < last;
        if (!rowsOk) return d < fbP ? act(3) : out;
        int p, q;
        const bool found = FindListItem(kind, row, d, p, q);
        if (found && d > p) return keyAndEnter(p + 1);
        return d < p ? act(3) : out;
    }
    if (kind == 26) {
        if (!(c > 8 && c < last)) return d < 5 ? act(3) : out;
        int p = d, q = fbQ;
        if (!FindWordItem(row, p, q)) return d < 5 ? act(3) : out;
        if (q == -1) return act(3);
        if (IsWordChar(At(row, q - 2))) return keyAndEnter(q - 2);
        return out;
    }
    if (c == 0) return act(6);
    if (c == last) return act(7);
    if (d < 10) return act(3);
    return act(5);
}

std::string WideRowHint(std::string_view row, int cols) { return Trim(Cols(row, 79, cols - 1)); }

}  // namespace norva
