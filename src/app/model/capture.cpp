// Terminal application model: article capture rules.
#include "app/model/capture.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>

namespace norva {

namespace {

using namespace std::string_view_literals;

// Board texts as bytes (several Big5 trail bytes are 0x5C, the backslash).
constexpr auto kListBoardMaster = "\xA1\x69\xAA\x4F\xA5\x44"sv;  // 【板主
constexpr auto kListMail = "\xA1\x69\xB6\x6C\xA5\xF3"sv;         // 【郵件
constexpr auto kListDigest = "\xA1\x69\xBA\xEB\xB5\xD8"sv;       // 【精華
constexpr auto kNumber = "\xBD\x73\xB8\xB9"sv;                   // 編號
constexpr auto kGbNumber = "\xB1\xE0\xBA\xC5"sv;                 // 编号 (GB2312)
constexpr auto kBoardMaster = "\xAA\x4F\xA5\x44"sv;              // 板主
constexpr auto kMail = "\xB6\x6C\xA5\xF3"sv;                     // 郵件
constexpr auto kDigest = "\xBA\xEB\xB5\xD8"sv;                   // 精華

constexpr auto kGbBrowse = "\xE4\xAF\xC0\xC0"sv;                         // 浏览 (GB2312)
constexpr auto kGbMoreBelow = "\xCF\xC2\xC3\xE6\xBB\xB9\xD3\xD0"sv;      // 下面还有 (GB2312)
constexpr auto kBrowse = "\xC2\x73\xC4\xFD"sv;                           // 瀏覽
constexpr auto kMoreBelow = "\xA4\x55\xAD\xB1\xC1\xD9\xA6\xB3"sv;        // 下面還有
constexpr auto kReadArticle = "\xBE\x5C\xC5\xAA\xA4\xE5\xB3\xB9"sv;      // 閱讀文章
constexpr auto kThreadRead = "\xA5\x44\xC3\x44\xBE\x5C\xC5\xAA"sv;       // 主題閱讀
constexpr auto kChooseArticle = "\xA4\xE5\xB3\xB9\xBF\xEF\xC5\xAA"sv;    // 文章選讀
constexpr auto kMailbox = "\xB3\xBD\xB6\xAD\xA9\xB9\xAA\xF0"sv;          // 魚雁往返
constexpr auto kReadDigest = "\xBE\x5C\xC5\xAA\xBA\xEB\xB5\xD8"sv;       // 閱讀精華
constexpr auto kReply = "\x28\x52\x29\xA6\x5E\xAB\x48"sv;                // (R)回信
constexpr auto kAnyKey = "\xAB\xF6\xA5\xF4\xB7\x4E\xC1\xE4"sv;           // 按任意鍵
constexpr auto kGbChooseArticle = "\xCE\xC4\xD5\xC2\xD1\xA1\xB6\xC1"sv;  // 文章选读 (GB2312)
constexpr auto kGbReadArticle = "\xD4\xC4\xB6\xC1\xCE\xC4\xD5\xC2"sv;    // 阅读文章 (GB2312)
constexpr auto kGbMailbox = "\xD3\xE3\xD1\xE3\xCD\xF9\xB7\xB5"sv;        // 鱼雁往返 (GB2312)
constexpr auto kGbReadDigest = "\xD4\xC4\xB6\xC1\xBE\xAB\xBB\xAA"sv;     // 阅读精华 (GB2312)
// ESC "[32m下面還有喔": a board that writes its prompt on the cursor row.
constexpr auto kGreenMoreBelow = "\x1B[32m\xA4\x55\xAD\xB1\xC1\xD9\xA6\xB3\xB3\xE1"sv;
// Looked for only in the first 20 bytes of a non-Maple buffer; when found, the scroll test in
// LastPageFirstRow reads the bytes that follow it, not the sequence itself.
constexpr auto kFarCursor = "\x1B[1025;1H"sv;

constexpr auto kNextPage = "\x1BOC"sv;
constexpr auto kLeave = "\x1BOD"sv;
constexpr std::size_t kTailBytes = 11;
// Cells copied from the cursor row onto the last row in JudgePage; the row's last two of its 133
// cells keep their old contents.
constexpr int kCopiedCells = 131;

bool Has(std::string_view row, std::string_view p) { return row.find(p) != std::string_view::npos; }
// True as soon as any one pattern occurs anywhere in row; an empty list gives false.
bool HasAny(std::string_view row, std::initializer_list<std::string_view> ps) {
    return std::any_of(ps.begin(), ps.end(), [row](std::string_view p) { return Has(row, p); });
}
// All 133 bytes of a row (the tests look anywhere in them).
std::string_view Cells(const TScreen& s, int row) {
    // The view spans every cell, NULs included, so a pattern can match past a row's visible end;
    // RowBytes stops at the first NUL instead.
    return {reinterpret_cast<const char*>(s.LineAt(row).Text), TLine::Cells};
}
int Last(const TScreen& s) { return s.RowCount() - 1; }

}  // namespace

std::string_view RowBytes(const TScreen& screen, int row) {
    std::string_view all = Cells(screen, row);
    // find gives npos when the row has no NUL, and the min turns that into the full 133 bytes.
    return all.substr(0, std::min(all.find('\0'), all.size()));
}

std::string_view TrimBlank(std::string_view s) {
    // Every byte up to 0x20 counts as blank, so control bytes and NULs are trimmed along with
    // spaces.
    auto blank = [](char c) { return static_cast<unsigned char>(c) <= 0x20; };
    while (!s.empty() && blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && blank(s.back())) s.remove_suffix(1);
    return s;
}

bool IsArticleList(const TScreen& s, TBoardKind kind) {
    // Row 2 is read below, so a screen with fewer than three rows is never a list.
    if (s.RowCount() < 3) return false;
    if (kind == TBoardKind::Maple)
        return HasAny(Cells(s, 0), {kListBoardMaster, kListMail, kListDigest}) || HasAny(Cells(s, 2), {kNumber, kGbNumber});
    return Has(Cells(s, 2), kGbNumber);
}

bool IsMorePrompt(const TScreen& s) { return HasAny(Cells(s, Last(s)), {kGbBrowse, kGbMoreBelow, kBrowse, kMoreBelow}); }
bool IsReadPrompt(const TScreen& s) { return HasAny(Cells(s, Last(s)), {kReadArticle, kThreadRead}); }
// The 11 bytes are kept as they are, embedded NULs too, so the prompt checks run on a fixed-length
// prefix of the last row.
std::string PromptTail(const TScreen& s) { return std::string(Cells(s, Last(s)).substr(0, kTailBytes)); }

bool IsMapleEndPrompt(std::string_view t) { return HasAny(t, {kChooseArticle, kReadArticle, kMailbox, kReadDigest}); }
bool MapleEndPrompt(std::string_view t) {
    // The Big5 list of IsMapleEndPrompt plus its GB2312 counterparts.
    return HasAny(t, {kGbChooseArticle, kGbReadArticle, kGbMailbox, kGbReadDigest}) || IsMapleEndPrompt(t);
}
bool MaplePagePrompt(std::string_view t) { return MapleEndPrompt(t) || Has(t, kGbBrowse) || Has(t, kBrowse); }
bool ArticleEndPrompt(std::string_view t) {
    return HasAny(t, {kChooseArticle, kReadArticle, kReply, kReadDigest, kThreadRead, kAnyKey});
}
// Every end prompt also counts as a page prompt, so a last page is taken as well as left.
bool ArticlePagePrompt(std::string_view t) { return ArticleEndPrompt(t) || Has(t, kMoreBelow); }

int32_t LastPageFirstRow(TBoardKind kind, const TScreen& s, const std::string_view* buffer, TCaptureState state,
                         const TColorStringList& article) {
    const bool maple = kind == TBoardKind::Maple;
    // With no buffer, or while the first page is awaited, the whole screen is new and row 0 is the
    // answer.
    if (state == TCaptureState::FirstPage || !buffer) return 0;
    std::string_view b = *buffer;
    if (!maple) {
        std::size_t at = b.substr(0, 20).find(kFarCursor);
        if (at != std::string_view::npos) b.remove_prefix(at + kFarCursor.size());
    }
    const int last = Last(s);
    // Maple needs CR LF at the start of the new data; other boards accept a lone CR or LF.
    const bool scrolled = maple ? (b.size() >= 2 && b[0] == '\r' && b[1] == '\n')
                                : (!b.empty() && (b[0] == '\r' || b[0] == '\n'));
    if (scrolled) {
        std::size_t lfs = 0;  // the run of line feeds after the first byte
        while (1 + lfs < b.size() && b[1 + lfs] == '\n') ++lfs;
        // Each line feed in the run scrolled one new row in at the bottom: for "\r\n\n\n" lfs is
        // 3, and with last = 23 the result is 23 - 4 + 1 = 20, the prompt row counted among the
        // new rows; a long run can give 0 or less, which JudgePage raises to 1.
        return last - static_cast<int32_t>(1 + lfs) + 1;
    }
    // The overlap: screen rows 0 .. i-1 repeat the article's last i lines.
    const int compared = maple ? 2 : 3;
    const int count = article.Count();
    // Overlaps are tried from the smallest upward and the first that fits wins: on Maple with i =
    // 2, article lines count-2 and count-1 must equal screen rows 0 and 1, giving first row 2.
    for (int i = compared; i < last - 1; ++i) {
        // An overlap longer than the article has nothing to compare against, and i only grows.
        if (i > count) break;
        bool same = true;
        for (int k = 0; k < compared && same; ++k)
            same = TrimBlank(article.Line(count - (i - k))) == TrimBlank(RowBytes(s, k));
        if (same) return i;
    }
    // Neither a scroll nor an overlap was found: everything from row 1 is taken.
    return 1;
}

TPageStep JudgePage(TBoardKind kind, TScreen& s, const std::string_view* buffer, TCaptureState state, int32_t firstRow,
                    int32_t pageCount, const TColorStringList& article) {
    TPageStep r;
    r.State = state;
    r.FirstRow = firstRow;
    r.PageCount = pageCount;
    // Other boards get r back unjudged, carrying the inputs unchanged.
    if (kind == TBoardKind::Other) return r;
    r.Judged = true;
    const bool maple = kind == TBoardKind::Maple;
    const int last = Last(s);
    // The list coming back while paging means the article was left: the capture goes idle and
    // nothing is taken.
    if (IsArticleList(s, kind) && state == TCaptureState::Paging) {
        r.ListBack = true;
        r.State = TCaptureState::Idle;
        return r;
    }
    std::string tail = PromptTail(s);
    // The prompt sits on the cursor row here, so copying that row onto the last row lets
    // PromptTail and the prompt tests find it; the screen is changed in place and the cells are
    // marked dirty so they are redrawn.
    if (!maple && buffer && Has(*buffer, kGreenMoreBelow) && s.Row() < last) {
        TLine& to = s.LineAt(last);
        const TLine& from = s.LineAt(s.Row());
        std::memcpy(to.Text, from.Text, kCopiedCells);
        std::memcpy(to.Attr, from.Attr, kCopiedCells * sizeof(to.Attr[0]));
        s.MarkDirty(last, 0);
        s.MarkDirty(last, kCopiedCells);
        tail = PromptTail(s);
    }
    // More pages are assumed until an end prompt says otherwise.
    r.FirstRow = kMorePages;
    if (maple ? MapleEndPrompt(tail) : ArticleEndPrompt(tail)) {
        // A first row above 1 would read rows of an earlier page (or the scroll-back).
        const int32_t f = LastPageFirstRow(kind, s, buffer, state, article);
        // 0 survives only for a first page or a bufferless call, where the whole screen is new;
        // any other result below 1 is raised to 1.
        r.FirstRow = (f == 0 && (state == TCaptureState::FirstPage || !buffer)) ? 0 : std::max<int32_t>(f, 1);
        r.State = TCaptureState::Idle;
    }
    // A tail that matches none of the board's page prompts takes nothing; r still holds any
    // end-prompt state set above.
    if (!(maple ? MaplePagePrompt(tail) : ArticlePagePrompt(tail))) return r;
    // Maple moves to Paging here even after an end prompt and is set back to Idle below on a last
    // page; other boards only leave FirstPage, keeping an Idle set by an end prompt.
    if (maple || r.State == TCaptureState::FirstPage) r.State = TCaptureState::Paging;
    // Row 0 is taken only on the first page of an article with more to follow (pageCount 0); later
    // such pages start at row 1, and a last page starts at its computed first row.
    r.StartRow = r.FirstRow != kMorePages ? r.FirstRow : (pageCount == 0 ? 0 : 1);
    // Rows are taken up to but not including the last row, which holds the prompt; the max keeps
    // the range empty rather than reversed when StartRow lies past it.
    r.EndRow = std::max(r.StartRow, last);
    r.PageCount = pageCount + 1;
    r.Take = true;
    // A page with more to follow asks for the next page; a last page leaves the article and ends
    // the capture.
    if (r.FirstRow == kMorePages) {
        r.Key = std::string(kNextPage);
    } else {
        r.Key = std::string(kLeave);
        r.State = TCaptureState::Idle;
    }
    return r;
}

std::vector<std::string> MoveToRowKeys(int caretRow, int clickRow) {
    std::vector<std::string> keys;
    // A negative row means no click, and the same row needs no move: both give no keys.
    if (clickRow < 0 || clickRow == caretRow) return keys;
    const char* step = clickRow < caretRow ? "\x1B[A" : "\x1B[B";
    // One cursor key per row of distance: caret 5 and click 8 give three ESC "[B".
    for (int i = std::abs(clickRow - caretRow); i > 0; --i) keys.emplace_back(step);
    return keys;
}

std::vector<std::string> OpenArticleKeys(int caretRow, int clickRow, int lastListRow) {
    std::vector<std::string> keys;
    // Clicks above row 3 or past lastListRow move nothing, so CR opens the entry at the caret.
    if (clickRow >= 3 && clickRow <= lastListRow) keys = MoveToRowKeys(caretRow, clickRow);
    keys.emplace_back("\r");
    return keys;
}

bool IsListHeader(const TScreen& s) { return HasAny(Cells(s, 0), {kBoardMaster, kMail, kDigest}); }

std::string LeaveArticleKeys(const TScreen& s, bool previous) {
    std::string_view row = Cells(s, Last(s));
    // An article-end prompt needs one ESC "OD", and a browse prompt (which text is chosen by
    // previous) needs two; any other last row gives an empty string.
    if (HasAny(row, {kChooseArticle, kReadArticle, kMailbox, kThreadRead, kReadDigest})) return std::string(kLeave);
    if (Has(row, previous ? kBrowse : kGbBrowse)) return std::string(kLeave) + std::string(kLeave);
    return {};
}

std::string ThreadKeyword(const TScreen& s) {
    std::string_view row = RowBytes(s, s.Row());
    // Rows of 27 bytes or fewer give an empty subject; substr clamps a shorter row, so up to 50
    // bytes from offset 27 are trimmed.
    return std::string(TrimBlank(row.size() > 27 ? row.substr(27, 50) : std::string_view()));
}

}  // namespace norva
