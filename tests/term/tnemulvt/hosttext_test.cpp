// A host's own notice (an SSH banner) as the terminal shows it: text only, in its code page.
#include "term/tnemulvt.h"

#include "platform/qcodepage.h"

#include <gtest/gtest.h>

using namespace norva;

namespace {

// Each case passes host text in UTF-8 and a code page to TTnEmulVT::PrintableText and expects
// exactly these bytes back; the cases cover line ends, ESC and other C0 and C1 controls, tabs,
// Big5 and GBK text, a character the code page lacks, and empty input.
TEST(HostText, OnlyTextReachesTheTerminal) {
    // The expected Chinese bytes come from UnicodeToBig5 rather than being written out as bytes.
    const auto big5 = [](const char* utf8) { return UnicodeToBig5(QString::fromUtf8(utf8)); };
    struct Case {
        const char* name;
        std::string utf8;
        CodePage cp;
        // The expected output is in the case's code page, with CR LF after every line, the last
        // one included, and is empty when no printable text is left.
        std::string shown;
    } cases[] = {
        {"lines end CR LF, the last one too", "one\ntwo", CodePage::Big5, "one\r\ntwo\r\n"},
        {"a CR LF stays one line end", "one\r\ntwo\r\n", CodePage::Big5, "one\r\ntwo\r\n"},
        {"escapes lose their ESC", "\x1b[2J\x1b[?1000h\x1b" "c", CodePage::Big5, "[2J[?1000hc\r\n"},
        {"a title text loses its controls", "\x1b]0;t\x07x", CodePage::Big5, "]0;tx\r\n"},
        {"C1 controls go", "a\xc2\x9b" "1m\xc2\x85" "b", CodePage::Big5, "a1mb\r\n"},
        {"other C0 controls and DEL go", std::string("a\x01\x0e\x0f\x08\x7f\0b", 8), CodePage::Big5, "ab\r\n"},
        {"a tab stays", "a\tb", CodePage::Big5, "a\tb\r\n"},
        {"Chinese in Big5", "歡迎", CodePage::Big5, big5("歡迎") + "\r\n"},
        {"Chinese in GBK", "欢迎", CodePage::GBK, FromUnicode(QString::fromUtf8("欢迎"), CodePage::GBK) + "\r\n"},
        {"what the code page lacks shows as ?", "a\xf0\x9f\x98\x80" "b", CodePage::Big5, "a?b\r\n"},
        {"nothing stays nothing", "", CodePage::Big5, ""},
        {"controls only show nothing", "\x1b\x07", CodePage::Big5, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // PrintableText is called through the class, so no widget or connection is needed.
        EXPECT_EQ(TTnEmulVT::PrintableText(c.utf8, c.cp), c.shown);
    }
}

}  // namespace
