// Terminal application model: article capture — which board screen is shown, where a
// page's new rows begin, which keys page on, and the subject of a list row. Pure rules
// over the live screen rows; the session panel waits, sends and fills the reader.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "app/model/siterecord.h"
#include "shared/colortext.h"
#include "term/screen/screen.h"

namespace norva {

// A row's bytes: up to its first NUL, at most 133.
std::string_view RowBytes(const TScreen& screen, int row);
// Leading and trailing bytes up to the space removed.
std::string_view TrimBlank(std::string_view s);

// The screen tests (each looks for a byte string anywhere in the row).
bool IsArticleList(const TScreen& screen, TBoardKind kind);
bool IsMorePrompt(const TScreen& screen);
bool IsReadPrompt(const TScreen& screen);
// The first 11 bytes of the last row: the page routines look for prompts only there.
std::string PromptTail(const TScreen& screen);
// The Big5 halves of the Maple boards' prompt lists, and the whole lists (GB2312 too).
bool IsMapleEndPrompt(std::string_view tail);
bool MapleEndPrompt(std::string_view tail);
bool MaplePagePrompt(std::string_view tail);
// The other boards' lists.
bool ArticleEndPrompt(std::string_view tail);
bool ArticlePagePrompt(std::string_view tail);

// Where a capture stands: none runs; the first page is awaited (the article opens, or
// its page is shown); paging on.
enum class TCaptureState : uint8_t { Idle, FirstPage, Paging };

// Marks the capture keeps.
inline constexpr int32_t kMorePages = -999;   // CaptureFirstRow of a page with more to follow

// What one page judgement found and does.
struct TPageStep {
    bool Judged = false;      // a page routine of the site's type ran
    bool ListBack = false;    // the list is back while paging: the view is refreshed, nothing taken
    bool Take = false;        // rows StartRow .. EndRow - 1 are taken, then Key is sent
    int StartRow = 0, EndRow = 0;
    std::string Key;          // ESC "OC" (next page) or ESC "OD" (leave the article)
    TCaptureState State = TCaptureState::Idle;  // the new capture state
    int32_t FirstRow = 0;     // the new CaptureFirstRow
    int32_t PageCount = 0;    // the new CapturePageCount
};

// One page routine (Maple boards: their rules; Firebird and Smth: theirs; Other judges
// nothing) after its wait, over the live screen. buffer is the data that arrived since
// the last judgement, or null for a call with no buffer. article is the reader's article
// so far (its tail lines for the overlap search). On Firebird and Smth, a "下面還有喔" in the
// buffer with the cursor above the last row copies the cursor row onto the last row.
TPageStep JudgePage(TBoardKind kind, TScreen& screen, const std::string_view* buffer, TCaptureState state,
                    int32_t firstRow, int32_t pageCount, const TColorStringList& article);

// The first row of a last page that arrived in buffer (no buffer: 0), before clamping;
// exposed for the tables.
int32_t LastPageFirstRow(TBoardKind kind, const TScreen& screen, const std::string_view* buffer,
                         TCaptureState state, const TColorStringList& article);

// The keys that open the article at the caret's row, or at row clickRow of a list when
// it is a row from 3 to lastListRow that differs from the caret's: the caret moves there
// with ESC "[A" / ESC "[B" and CR opens it. clickRow < 0: no point.
std::vector<std::string> OpenArticleKeys(int caretRow, int clickRow, int lastListRow);
// The ZModem capture's move to the clicked row of a list (no Enter): the same moves,
// for any row that differs from the caret's.
std::vector<std::string> MoveToRowKeys(int caretRow, int clickRow);

// NextArticle / PrevArticle off a list: the keys that leave the article being read
// (ESC "OD" once or twice), or none.
std::string LeaveArticleKeys(const TScreen& screen, bool previous);
// PrevArticle's list test: row 0 holds "板主", "郵件" or "精華".
bool IsListHeader(const TScreen& screen);

// The subject of the cursor row: its bytes 28 to 77 (counted from 1), trimmed.
std::string ThreadKeyword(const TScreen& screen);

}  // namespace norva
