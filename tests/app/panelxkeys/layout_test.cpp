// Letters of a non-Latin keyboard layout typed into a board tab, as X gives them once
// setxkbmap has switched the test display's layout: the board receives them in the tab's
// code page, or nothing where the code page lacks them.
#include <gtest/gtest.h>

#include "app/panelxmouse/showntab.h"

using namespace norva;
using namespace panelx;

namespace {

bool SetLayout(const QString& layout) {
    return QProcess::execute(QStringLiteral("/usr/bin/setxkbmap"), {layout}) == 0;
}

// The display's layout goes back to "us" however the test ends.
struct UsLayoutAtEnd {
    ~UsLayoutAtEnd() { SetLayout(QStringLiteral("us")); }
};

}  // namespace

TEST(PanelXLayout, LettersOfALayoutGoInTheTabsCodePage) {
    if (!HaveHand() || !QFile::exists(QStringLiteral("/usr/bin/setxkbmap")))
        GTEST_SKIP() << "no X display, xclip, xdotool, setxkbmap or python3";
    const struct {
        const char* layout;
        const char* keysym;  // the layout's letter, as xdotool names it (with its modifiers)
        int charset;
        std::string received;  // empty: refused, nothing goes
    } cases[] = {
        {"gr", "Greek_alpha", 136, "\xA3\x5C"},   // α in Big5
        {"ru", "Cyrillic_a", 136, "\xC8\x55"},    // а in Big5 (an ETEN pair)
        {"gr", "Greek_alpha", 134, "\xA6\xC1"},   // α in GBK
        {"ru", "Cyrillic_a", 134, "\xA7\xD1"},    // а in GBK
        {"il", "hebrew_aleph", 136, ""},          // Big5 has no Hebrew
        // With Ctrl the letter is the Latin key's control code, whatever its text.
        {"gr", "ctrl+Greek_alpha", 136, "\x01"},
        {"ru", "ctrl+Cyrillic_a", 134, "\x06"},
    };
    const UsLayoutAtEnd restore;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.layout) + " " + c.keysym + " charset " + std::to_string(c.charset));
        ASSERT_TRUE(SetLayout(QStringLiteral("us")));
        ShownTab tab(c.charset);
        ASSERT_TRUE(tab.OpenWith(""));
        TTnEmulVT* term = tab.panel.GetEmulator();
        term->activateWindow();
        term->setFocus();
        ASSERT_TRUE(tab.Wait([&] {
            return term->hasFocus() && QGuiApplication::focusWindow() == tab.panel.windowHandle();
        }, 5000));
        ASSERT_TRUE(SetLayout(QString::fromLatin1(c.layout)));
        // The application reads the layout when it hears of the change: the key is in
        // before the layout changes back.
        const EventCount presses(term, QEvent::KeyPress);
        Xdotool({"key", c.keysym});
        const int keys = std::string_view(c.keysym).starts_with("ctrl+") ? 2 : 1;  // Ctrl is a press too
        ASSERT_TRUE(tab.Wait([&] { return presses.Count() == keys; }, 5000));
        // A Latin letter after it, once the layout is back, tells that the key was handled.
        ASSERT_TRUE(SetLayout(QStringLiteral("us")));
        Xdotool({"key", "x"});
        EXPECT_TRUE(tab.Wait([&] { return tab.board.Received() == c.received + "x"; }, 8000))
            << QByteArray::fromStdString(tab.board.Received()).toHex().toStdString();
    }
}
