// Link finder and mouse-report tables.
#include "term/tncore.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace norva;

namespace {

// One link-finder case: the line's text, the column pointed at, the columns the word under it
// should span, and whether that word counts as a link.
struct LinkCase {
    const char* name;
    const char* line;
    int col;
    int start, end;  // expected word columns
    bool link;
};

class LinkFinder : public ::testing::TestWithParam<LinkCase> {};

TEST_P(LinkFinder, Finds) {
    const LinkCase& c = GetParam();
    // The buffer is filled with spaces past the line's text, so the finder sees blanks after it,
    // and it is longer than the 80 columns searched.
    std::uint8_t text[133];
    std::memset(text, ' ', sizeof text);
    std::memcpy(text, c.line, std::strlen(c.line));
    TLinkHit h = FindLinkInLine(text, 80, c.col);
    // Start and End are checked for non-links too, so such a case still fixes the word's bounds;
    // "hello world" at column 2 gives 0..5.
    EXPECT_EQ(h.IsLink, c.link);
    EXPECT_EQ(h.Start, c.start);
    EXPECT_EQ(h.End, c.end);
}

// Each instantiated test is named after its case's name field.
INSTANTIATE_TEST_SUITE_P(
    Words, LinkFinder,
    ::testing::Values(
        LinkCase{"http_query", "see http://www.abc.com/a?b=c now", 10, 4, 28, true},
        LinkCase{"bare_three_labels", "go www.abc.com", 5, 3, 14, true},
        LinkCase{"email_two_labels", "mail me@abc.com!", 6, 5, 16, false},  // '!' ends nothing: not an address
        LinkCase{"email", "mail me@abc.com", 6, 5, 15, true},
        LinkCase{"mailto", "(mailto:a.b@site.org)", 3, 1, 20, true},
        LinkCase{"one_letter_tld", "abc.d", 1, 0, 5, false},
        LinkCase{"five_one_letter_labels", "a.b.c.d.e", 4, 0, 9, true},
        LinkCase{"rtsp", "rtsp://www.abc.com", 0, 0, 18, true},
        LinkCase{"ftp_user_password", "x ftp://me:pw@ftp.abc.org/pub", 1, 2, 29, true},
        LinkCase{"short_word", "a.bc", 1, 0, 4, false},
        LinkCase{"hash_in_path", "http://abc.com/a#b", 3, 0, 18, false},
        LinkCase{"port_and_path", "telnet://bbs.abc.edu:23", 5, 0, 23, true},
        LinkCase{"big5_ends_word", "abc.com.tw\xA4\xA4", 2, 0, 10, true},
        LinkCase{"digits_tld_no", "http://1.2.3", 2, 0, 12, false},
        LinkCase{"ip_address", "10.1.2.3", 2, 0, 8, true},
        LinkCase{"brackets", "[news://a.b.com]", 5, 1, 15, true},
        LinkCase{"plain_word", "hello world", 2, 0, 5, false}),
    [](const auto& info) { return std::string(info.param.name); });

// A report is ESC [ M and three bytes: the button code plus 0x20, the column plus 0x21, the row
// plus 0x21. Column 4 and row 2 give 0x25 and 0x23. The button code is 0 for left, 1 for middle, 2
// for right and 3 for any release, plus 8 for Alt and 16 for Ctrl: a right press with Alt gives
// 2+8+0x20 = 0x2A.
TEST(MouseReports, Encodes) {
    struct Case { bool press; TMouseButton b; bool alt, ctrl; std::string bytes; } cases[] = {
        {true, TMouseButton::Left, false, false, "\x1b[M\x20\x25\x23"},
        {false, TMouseButton::Left, false, false, "\x1b[M\x23\x25\x23"},
        {true, TMouseButton::Middle, false, false, "\x1b[M\x21\x25\x23"},
        {true, TMouseButton::Right, true, false, "\x1b[M\x2A\x25\x23"},
        {true, TMouseButton::Left, false, true, "\x1b[M\x30\x25\x23"},
        {false, TMouseButton::Right, true, true, "\x1b[M\x3B\x25\x23"},
    };
    // The last case shows that a release drops the button: a right-button release with Alt and
    // Ctrl gives 3+8+16+0x20 = 0x3B.
    for (const auto& c : cases) EXPECT_EQ(MouseReport(c.press, c.b, c.alt, c.ctrl, 4, 2), c.bytes);
}

}  // namespace
