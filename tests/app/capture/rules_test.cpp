// The capture's screen tests, first-row rules, page steps and keys, on screens drawn by
// the real parser.
#include <gtest/gtest.h>

#include "app/model/capture.h"
#include "boardscreen.h"

using namespace norva;
using namespace norva::test;

namespace {

// Adds one line per string, in order, so the last strings play the end of the article that the
// screen rows are compared against.
TColorStringList Article(std::initializer_list<std::string> lines) {
    TColorStringList a;
    for (const std::string& l : lines) a.AddLine(l);
    return a;
}

}  // namespace

// PromptTail always gives 11 bytes, and a prompt counts only if it ends inside them. Two blanks
// plus the 8-byte prompt end at byte 10 and are found; five blanks push the end to 13 and are not.
TEST(CaptureRules, PromptsAreLookedForInTheTailOnly) {
    struct Case {
        int bbsType;
        std::string lastRow;
        bool end, page;
    } cases[] = {
        {0, "  " + kReadArticle + " (y)reply", true, true},   // ends at byte 10
        {0, "     " + kReadArticle, false, false},            // ends at byte 13
        {1, "  " + kReadArticle, true, true},
        {1, "     " + kReadArticle, false, false},
        {0, " " + kBrowse + " P.1", false, true},
        {0, " " + kGbBrowse + " P.1", false, true},
        {0, " " + kGbReadArticle, true, true},
        {1, " " + kGbReadArticle, false, false},                // GB2312 prompts are type 0's
        {1, kMoreBelow + " (50%)", false, true},
        {1, "  " + kAnyKey, true, true},
        {0, kMoreBelow, false, false},
        {1, kBrowse, false, false},
    };
    for (const Case& c : cases) {
        TScreen s;
        Draw(s, {{23, c.lastRow}});
        std::string tail = PromptTail(s);
        EXPECT_EQ(tail.size(), 11u);
        bool end = c.bbsType == 0 ? MapleEndPrompt(tail) : ArticleEndPrompt(tail);
        bool page = c.bbsType == 0 ? MaplePagePrompt(tail) : ArticlePagePrompt(tail);
        EXPECT_EQ(end, c.end) << c.bbsType << " " << c.lastRow;
        EXPECT_EQ(page, c.page) << c.bbsType << " " << c.lastRow;
    }
}

// The board-master mark is looked for on row 0 and the number header on row 2, so the same text on
// row 1 is no list. The GB2312 header counts for every kind, the Big5 one only for Maple. The more
// and read prompts are found anywhere in row 23.
TEST(CaptureRules, ListsAndPromptsOnTheScreen) {
    struct Case {
        std::map<int, std::string> rows;
        bool list0, list1, more, read;
    } cases[] = {
        {{{0, "  " + kListBoardMaster + ":sysop"}}, true, false, false, false},
        {{{2, "   " + kNumber + "  date"}}, true, false, false, false},
        {{{2, "   " + kGbNumber + "  date"}}, true, true, false, false},
        {{{1, kNumber}}, false, false, false, false},
        {{{23, std::string(40, ' ') + kBrowse}}, false, false, true, false},   // anywhere in the row
        {{{23, std::string(60, ' ') + kMoreBelow}}, false, false, true, false},
        {{{23, std::string(30, ' ') + kReadArticle}}, false, false, false, true},
    };
    for (const Case& c : cases) {
        TScreen s;
        Draw(s, c.rows);
        EXPECT_EQ(IsArticleList(s, TBoardKind::Maple), c.list0);
        EXPECT_EQ(IsArticleList(s, TBoardKind::Firebird), c.list1);
        EXPECT_EQ(IsArticleList(s, TBoardKind::Smth), c.list1);
        EXPECT_EQ(IsMorePrompt(s), c.more);
        EXPECT_EQ(IsReadPrompt(s), c.read);
    }
}

// Every case gets the read prompt on row 23, so each page is the last one: it is taken with the
// left-arrow key and the state returns to Idle. Only the first row taken varies.
TEST(CaptureRules, FirstRowOfTheLastPage) {
    using enum TBoardKind;
    using enum TCaptureState;
    const TColorStringList tail3 = Article({"x", "line a", "line b", "line c"});
    struct Case {
        const char* name;
        TBoardKind kind;
        TCaptureState state;
        const char* buffer;  // null: no buffer
        std::map<int, std::string> rows;
        const TColorStringList* article;
        int first;
    } cases[] = {
        {"one page", Firebird, FirstPage, "\x1b[H\x1b[2Jabc", {}, &tail3, 0},
        {"no buffer", Firebird, Paging, nullptr, {}, &tail3, 0},
        {"no buffer type 0", Maple, Paging, nullptr, {}, &tail3, 0},
        {"CR LF LF LF scrolls three", Firebird, Paging, "\r\n\n\nx", {}, &tail3, 20},
        {"LF alone", Firebird, Paging, "\nx", {}, &tail3, 23},
        {"far cursor then CR LF LF", Firebird, Paging, "\x1b[1025;1H\r\n\nab", {}, &tail3, 21},
        {"far cursor past 20 bytes", Firebird, Paging, "0123456789012\x1b[1025;1H\r\n\n", {}, &tail3, 1},
        {"type 0 CR LF LF LF", Maple, Paging, "\r\n\n\nx", {}, &tail3, 20},
        {"type 0 LF alone is no scroll", Maple, Paging, "\n\n\nx", {}, &tail3, 1},
        {"type 0 ignores the far cursor", Maple, Paging, "\x1b[1025;1H\r\n\n", {}, &tail3, 1},
        {"overlap of three", Firebird, Paging, "\x1b[H\x1b[2J", {{0, "line a"}, {1, " line b "}, {2, "line c"}}, &tail3, 3},
        {"overlap of two on type 0", Maple, Paging, "\x1b[H\x1b[2J", {{0, "line b"}, {1, "line c"}}, &tail3, 2},
        {"type 1 needs three", Firebird, Paging, "\x1b[H\x1b[2J", {{0, "line b"}, {1, "line c"}}, &tail3, 1},
        {"no overlap", Firebird, Paging, "\x1b[H\x1b[2J", {{0, "new"}, {1, "rows"}}, &tail3, 1},
        {"blank lines match blank rows", Firebird, Paging, "\x1b[H\x1b[2J", {}, nullptr, 3},
        {"i past the line count", Firebird, Paging, "\x1b[H\x1b[2J", {{0, "line a"}, {1, "line b"}, {2, "line c"}},
         nullptr, 1},
        {"more LFs than rows", Firebird, Paging, "", {}, &tail3, 1},  // buffer set below
    };
    // The last three cases are patched by index (14, 15, 16), so reordering the case table would
    // attach these articles and that buffer to the wrong cases.
    const TColorStringList blanks = Article({"", "", "", ""});
    const TColorStringList two = Article({"line a", "line b"});
    cases[14].article = &blanks;
    cases[15].article = &two;
    // 30 LFs after CR are more than the 24 rows, which sends the result to the fallback first row
    // of 1.
    std::string manyLf = "\r" + std::string(30, '\n');
    cases[16].buffer = manyLf.c_str();
    for (const Case& c : cases) {
        TScreen s;
        auto rows = c.rows;
        rows[23] = "  " + kReadArticle;
        Draw(s, rows);
        std::string_view b = c.buffer ? std::string_view(c.buffer) : std::string_view();
        // The expected rows follow 23 minus the LF count: "\r\n\n\n" gives 20 and a far cursor
        // followed by two LFs gives 21. Failing that, screen rows 0-2 that match the article's
        // last lines give the overlap (three rows on Firebird, two on Maple). Anything else falls
        // back to 1.
        TPageStep step = JudgePage(c.kind, s, c.buffer ? &b : nullptr, c.state, 0, 3, *c.article);
        ASSERT_TRUE(step.Take) << c.name;
        EXPECT_EQ(step.StartRow, c.first) << c.name;
        EXPECT_EQ(step.EndRow, 23) << c.name;
        EXPECT_EQ(step.Key, "\x1bOD") << c.name;
        EXPECT_EQ(step.State, Idle) << c.name;
    }
}

// Each case passes kMorePages as the first row and a page count. A taken page must raise the count
// by one and keep that first row. Paging is reported as taking rows from the start row down to 23.
TEST(CaptureRules, PageStepsAndStates) {
    using enum TBoardKind;
    using enum TCaptureState;
    const TColorStringList none;
    struct Case {
        const char* name;
        TBoardKind kind;
        std::map<int, std::string> rows;
        TCaptureState state;
        int pageCount;
        bool take, listBack;
        int start;
        TCaptureState stateAfter;
        const char* key;
    } cases[] = {
        {"first page", Firebird, {{23, kMoreBelow}}, FirstPage, 0, true, false, 0, Paging, "\x1bOC"},
        {"later page", Firebird, {{23, kMoreBelow}}, Paging, 4, true, false, 1, Paging, "\x1bOC"},
        {"type 0 first page", Maple, {{23, " " + kBrowse}}, FirstPage, 0, true, false, 0, Paging, "\x1bOC"},
        {"list back while paging", Maple, {{0, kListBoardMaster}, {23, " " + kBrowse}}, Paging, 2, false, true, 0, Idle, ""},
        {"list at the start is read on", Maple, {{0, kListBoardMaster}, {23, " " + kBrowse}}, FirstPage, 0, true, false, 0, Paging,
         "\x1bOC"},
        {"no prompt: nothing", Firebird, {{23, "half drawn"}}, Paging, 2, false, false, 0, Paging, ""},
        {"type 3 judges nothing", Other, {{23, kMoreBelow}}, Paging, 2, false, false, 0, Paging, ""},
    };
    for (const Case& c : cases) {
        TScreen s;
        Draw(s, c.rows);
        std::string_view b("\x1b[H\x1b[2J");
        TPageStep step = JudgePage(c.kind, s, &b, c.state, kMorePages, c.pageCount, none);
        EXPECT_EQ(step.Take, c.take) << c.name;
        EXPECT_EQ(step.ListBack, c.listBack) << c.name;
        EXPECT_EQ(step.State, c.stateAfter) << c.name;
        EXPECT_EQ(step.Key, c.key) << c.name;
        if (c.take) {
            EXPECT_EQ(step.StartRow, c.start) << c.name;
            EXPECT_EQ(step.EndRow, 23) << c.name;
            EXPECT_EQ(step.PageCount, c.pageCount + 1) << c.name;
            EXPECT_EQ(step.FirstRow, kMorePages) << c.name;
        }
    }
}

// On Firebird, a green more prompt drawn on the cursor row (12) is copied to row 23, colour
// included, so the bottom row shows it. The page is then taken with the right-arrow key. The Maple
// screen with the same rows is not taken.
TEST(CaptureRules, GreenPromptOnTheCursorRowIsCopiedDown) {
    TScreen s;
    Draw(s, {{10, "text"}, {12, "\x1b[32m" + kMoreBelow + FromHex("B3 E1") + "\x1b[m"}, {23, "old bottom"}}, 12);
    std::string buf = "\x1b[32m" + kMoreBelow + FromHex("B3 E1");
    std::string_view b(buf);
    TPageStep step = JudgePage(TBoardKind::Firebird, s, &b, TCaptureState::Paging, kMorePages, 1, TColorStringList());
    EXPECT_TRUE(step.Take);
    EXPECT_EQ(step.Key, "\x1bOC");
    EXPECT_EQ(RowBytes(s, 23).substr(0, 10), kMoreBelow + FromHex("B3 E1"));
    // SGR 32 sets the foreground to green, which shows as colour 2 in the attribute's foreground
    // bits.
    EXPECT_EQ(s.LineAt(23).Attr[0] & attr::FgMask, 2);
    // Type 0 has no such rule.
    TScreen t;
    Draw(t, {{12, kMoreBelow + FromHex("B3 E1")}, {23, "old bottom"}}, 12);
    EXPECT_FALSE(JudgePage(TBoardKind::Maple, t, &b, TCaptureState::Paging, kMorePages, 1, TColorStringList()).Take);
}

// Rows 3 up to lastList are list rows. A click there moves the caret with one down or up arrow per
// row and then Enter. A click of -1, a click on the caret row, a header row (below 3) or a row
// past lastList sends only Enter.
TEST(CaptureRules, KeysOfTheSteps) {
    struct Case {
        int caret, click, lastList;
        std::vector<std::string> keys;
    } cases[] = {
        {5, -1, 22, {"\r"}},
        {5, 5, 22, {"\r"}},
        {5, 10, 22, {"\x1b[B", "\x1b[B", "\x1b[B", "\x1b[B", "\x1b[B", "\r"}},
        {7, 4, 22, {"\x1b[A", "\x1b[A", "\x1b[A", "\r"}},
        {5, 2, 22, {"\r"}},    // a header row
        {5, 21, 20, {"\r"}},   // below the list
        {5, 3, 22, {"\x1b[A", "\x1b[A", "\r"}},
    };
    for (const Case& c : cases) EXPECT_EQ(OpenArticleKeys(c.caret, c.click, c.lastList), c.keys) << c.click;
    EXPECT_EQ(MoveToRowKeys(5, 7), (std::vector<std::string>{"\x1b[B", "\x1b[B"}));
    EXPECT_TRUE(MoveToRowKeys(5, 5).empty());

    struct Leave {
        std::string lastRow;
        bool previous;
        std::string keys;
    } leaves[] = {
        {"  " + kReadArticle, false, "\x1bOD"},
        {std::string(50, ' ') + kReadArticle, true, "\x1bOD"},
        {" " + kGbBrowse, false, "\x1bOD\x1bOD"},
        {" " + kGbBrowse, true, ""},
        {" " + kBrowse, true, "\x1bOD\x1bOD"},
        {" " + kBrowse, false, ""},
        {"plain", false, ""},
    };
    // The read prompt leaves with one left arrow whatever the previous flag. The GB2312 browse
    // prompt needs two left arrows when previous is false, and the Big5 one needs them when it is
    // true. Any other last row gives no keys.
    for (const Leave& l : leaves) {
        TScreen s;
        Draw(s, {{23, l.lastRow}});
        EXPECT_EQ(LeaveArticleKeys(s, l.previous), l.keys) << l.lastRow;
    }
}

TEST(CaptureRules, ThreadKeywordIsBytes28To77OfTheCursorRow) {
    TScreen s;
    std::string row = std::string(27, '.') + "  Re: " + FromHex("B4 FA B8 D5") + " subject   " + std::string(60, '#');
    Draw(s, {{7, row}}, 7);
    // Bytes 28 to 77 counted from 1 are substr(27, 50). The row puts two blanks before "Re:", and
    // those blanks are not part of the keyword.
    std::string expect = row.substr(27, 50);
    while (expect.back() == ' ') expect.pop_back();
    EXPECT_EQ(ThreadKeyword(s), expect.substr(2));
    // A cursor row that ends before byte 28 gives an empty keyword.
    Draw(s, {{7, "short"}}, 7);
    EXPECT_EQ(ThreadKeyword(s), "");
}
