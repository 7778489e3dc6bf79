// Clipboard stand-in on X: what other programs read from our copies, and what we read
// from theirs.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>

#include "platform/clipboard.h"
#include "xpeer.h"

using namespace norva;

// ClipboardAndPrimary fills both selections. A plain read gets the text re-encoded, with each CR
// LF turned into LF. Asking for the application/x-big5-text target returns the bytes exactly as
// given.
TEST(XClipboard, OtherProgramsReadOurCopies) {
    if (!HaveXclip()) GTEST_SKIP() << "no X display or no xclip";
    const std::string bytes = "\x1b[1;33m\xA4\xA4\x1b[m\r\nab\r\n";  // 中 in yellow, two rows
    PutClipboardBytes(bytes, CodePage::Big5, ClipboardTarget::ClipboardAndPrimary);
    EXPECT_EQ(Xclip({"-o", "-selection", "clipboard"}), "\x1b[1;33m\xE4\xB8\xAD\x1b[m\nab\n");
    EXPECT_EQ(Xclip({"-o", "-selection", "clipboard", "-t", "application/x-big5-text"}), bytes);
    EXPECT_EQ(Xclip({"-o", "-selection", "primary"}), "\x1b[1;33m\xE4\xB8\xAD\x1b[m\nab\n");

    // With no target argument only the clipboard selection is replaced; primary still holds the
    // copy made above.
    PutClipboardBytes("only the clipboard", CodePage::Big5);
    EXPECT_EQ(Xclip({"-o", "-selection", "clipboard"}), "only the clipboard");
    EXPECT_EQ(Xclip({"-o", "-selection", "primary"}), "\x1b[1;33m\xE4\xB8\xAD\x1b[m\nab\n");
}

TEST(XClipboard, WeReadTheirTextInOurCodePage) {
    if (!HaveXclip()) GTEST_SKIP() << "no X display or no xclip";
    Xclip({"-i", "-selection", "clipboard"}, "one\ntwo \xE4\xB8\xAD\n");  // UTF-8 text, LF only
    // The copy reaches Qt through the event loop, so this waits for it. The wait's result is not
    // checked: on a timeout the expectations below fail instead.
    testkit::WaitFor([] { return QGuiApplication::clipboard()->text().startsWith(QStringLiteral("one")); }, 5000);
    // Reading turns each LF into CR LF and converts the text into the code page asked for, so the
    // same selection gives different bytes for Big5 and GBK.
    EXPECT_EQ(ClipboardBytes(CodePage::Big5), "one\r\ntwo \xA4\xA4\r\n");
    EXPECT_EQ(ClipboardBytes(CodePage::GBK), "one\r\ntwo \xD6\xD0\r\n");
}
