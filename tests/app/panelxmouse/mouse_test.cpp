// Drags, wheels and composed text as a user gives them: xdotool over the real panel, the
// copy read back by xclip, the selection and the composed text probed in the panel's
// pixels, pictures of both saved for a look.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QInputMethodEvent>
#include <QScreen>
#include <QScrollBar>

#include "app/panelxmouse/showntab.h"

using namespace norva;
using namespace panelx;
using norva::test::B5;
using norva::test::PutBytes;

namespace {

// openbox on the test's display for the whole program, up before the first window shows
// (a window shown while the manager starts may be left unexposed).
class WindowManager : public testing::Environment {
public:
    void SetUp() override {
        if (!g_haveX || !QFile::exists(QStringLiteral("/usr/bin/openbox")) ||
            !QFile::exists(QStringLiteral("/usr/bin/xprop")))
            return;
        p_.start(QStringLiteral("/usr/bin/openbox"), {"--sm-disable"});
        testkit::WaitFor([] {
            QProcess x;
            x.start(QStringLiteral("/usr/bin/xprop"), {"-root", "_NET_SUPPORTING_WM_CHECK"});
            x.waitForFinished(5000);
            return x.readAllStandardOutput().contains("window id");
        }, 20000);
    }
    void TearDown() override {
        if (p_.state() == QProcess::NotRunning) return;
        p_.terminate();
        if (!p_.waitForFinished(3000)) p_.kill();
        p_.waitForFinished(2000);
    }

private:
    QProcess p_;
};
testing::Environment* const kWindowManager = testing::AddGlobalTestEnvironment(new WindowManager);
}  // namespace

TEST(PanelXMouse, BlockCopiesTakeWholeCharacters) {
    if (!HaveHand()) GTEST_SKIP() << "no X display, xclip, xdotool or python3";
    // One block, columns 1..6 of rows 5..9, over rows whose pairs lie either way.
    struct Tab {
        const char* name;
        int charset;
        const char* bytesType;
        std::vector<std::string> rows;  // from row 5, column 0
        std::string bytes, text;        // the copy's exact bytes and its text as xclip reads it
    } tabs[] = {
        {"Big5", 136, "application/x-big5-text",
         {B5("ａｂｃｄ"), "x" + B5("中文字"), B5("【") + "abcdef", "abcdef" + B5("中"), "abcdefgh"},
         B5("ａｂｃｄ") + "\r\n" + B5("中文字") + "\r\n" + B5("【") + "abcde\r\nbcdef" + B5("中") + "\r\nbcdefg\r\n",
         "ａｂｃｄ\n中文字\n【abcde\nbcdef中\nbcdefg\n"},
        {"GB2312", 134, "application/x-gbk-text",
         {"\xA3\xE1\xA3\xE2\xA3\xE3\xA3\xE4", "abcdefgh"},  // ａｂｃｄ in GB2312
         "\xA3\xE1\xA3\xE2\xA3\xE3\xA3\xE4\r\nbcdefg\r\n", "ａｂｃｄ\nbcdefg\n"},
    };
    for (const Tab& t : tabs) {
        SCOPED_TRACE(t.name);
        ShownTab tab(t.charset);
        std::string draw;
        for (size_t i = 0; i < t.rows.size(); ++i) draw += PutBytes(5 + int(i), 0, t.rows[i]);
        ASSERT_TRUE(tab.OpenWith(draw));
        tab.panel.SetCopyOptions(true, tab.panel.IsAnsiCopy());
        tab.panel.GetEmulator()->SetSelectMode(smBlock);
        const int lastRow = 5 + int(t.rows.size()) - 1;
        tab.Drag(5, 1, lastRow, 7);
        if (t.charset == 136) {
            EXPECT_TRUE(SavePicture(&tab.panel, "panelxmouse-block.png"));
        }
        tab.Release();
        ASSERT_TRUE(tab.Wait([&] { return Clipboard(t.bytesType) == t.bytes; }, 8000)) << Clipboard(t.bytesType);
        EXPECT_EQ(Clipboard(), t.text);
    }
}

TEST(PanelXMouse, LineDragsShowTheRowsTheyCopy) {
    if (!HaveHand()) GTEST_SKIP() << "no X display, xclip, xdotool or python3";
    ShownTab tab;
    std::string draw;
    for (int r = 4; r <= 11; ++r) draw += PutBytes(r, 0, std::string(1, char('a' + r)) + "0123456789 row");
    ASSERT_TRUE(tab.OpenWith(draw));
    TTnEmulVT* term = tab.panel.GetEmulator();
    term->SetSelectMode(smLine);
    tab.panel.SetCopyOptions(true, tab.panel.IsAnsiCopy());
    // From the pointer's row 5 at column 3 through the anchor's row 10 to column 4, both ways.
    const std::string want = "23456789 row\ng0123456789 row\nh0123456789 row\ni0123456789 row\n"
                             "j0123456789 row\nk0123\n";
    struct Drag {
        const char* name;
        int fromRow, fromCol, toRow, toCol;
    } drags[] = {{"upward", 10, 5, 5, 3}, {"downward", 5, 3, 10, 5}};
    for (const Drag& d : drags) {
        SCOPED_TRACE(d.name);
        Xclip({"-i", "-selection", "clipboard"}, "before");
        tab.Drag(d.fromRow, d.fromCol, d.toRow, d.toCol);
        const QImage shown = term->grab().toImage();
        if (d.fromRow > d.toRow) {
            EXPECT_TRUE(SavePicture(&tab.panel, "panelxmouse-lineup.png"));
        }
        for (int r = 4; r <= 11; ++r) EXPECT_EQ(tab.Inverted(shown, r, 4), r >= 5 && r <= 10) << "row " << r;
        tab.Release();
        ASSERT_TRUE(tab.Wait([&] { return Clipboard() == want; }, 8000)) << Clipboard();
    }
}

// With the switch on lines, a drag begun with Ctrl+Alt still selects and copies a block;
// Alt alone is the window manager's (openbox moves the window with it). Without either
// the drag follows the switch.
TEST(PanelXMouse, CtrlAltDragsSelectABlockWhateverTheSwitch) {
    if (!HaveHand()) GTEST_SKIP() << "no X display, xclip, xdotool or python3";
    ShownTab tab;
    std::string draw;
    for (int r = 5; r <= 7; ++r) draw += PutBytes(r, 0, std::string(1, char('a' + r)) + "0123456789 row");
    ASSERT_TRUE(tab.OpenWith(draw));
    TTnEmulVT* term = tab.panel.GetEmulator();
    term->SetSelectMode(smLine);
    tab.panel.SetCopyOptions(true, tab.panel.IsAnsiCopy());
    const struct {
        const char* keys;  // held through the drag, as xdotool names them
        bool block;
        std::string copied;
    } drags[] = {
        {nullptr, false, "23456789 row\ng0123456789 row\nh0123\n"},
        {"ctrl+alt", true, "23\n23\n23\n"},
    };
    for (const auto& d : drags) {
        SCOPED_TRACE(d.keys ? d.keys : "no keys");
        Xclip({"-i", "-selection", "clipboard"}, "before");
        if (d.keys) Xdotool({"keydown", d.keys});
        tab.Drag(5, 3, 7, 5);
        const QImage shown = term->grab().toImage();
        if (d.block) {
            EXPECT_TRUE(SavePicture(&tab.panel, "panelxmouse-ctrlalt.png"));
        }
        // A block leaves the middle row's start and end alone; lines take the whole row.
        EXPECT_EQ(tab.Inverted(shown, 6, 1), !d.block);
        EXPECT_EQ(tab.Inverted(shown, 6, 10), !d.block);
        EXPECT_TRUE(tab.Inverted(shown, 6, 3));
        tab.Release();
        if (d.keys) Xdotool({"keyup", d.keys});
        ASSERT_TRUE(tab.Wait([&] { return Clipboard() == d.copied; }, 8000)) << Clipboard();
    }
}

TEST(PanelXMouse, OnlyTheVerticalWheelScrollsAUnixTab) {
    if (!HaveHand()) GTEST_SKIP() << "no X display, xclip, xdotool or python3";
    ShownTab tab;
    ASSERT_TRUE(tab.OpenScrolledBack(false));
    TTnEmulVT* term = tab.panel.GetEmulator();
    ASSERT_LT(term->Screen.OldestRow(), -10);
    const QPoint at = tab.Global(10, 40);
    Xdotool(ShownTab::Move(at));
    auto click = [&](const char* button, int top) {
        Xdotool({"click", button});
        return tab.Wait([&] { return term->TopLine() == top; }, 5000);
    };
    // Up three lines; sideways both ways (buttons 6 and 7) changes nothing, so one more
    // line up lands on -4. Taken as "down", the sideways turns would have brought it to -2.
    ASSERT_TRUE(click("4", -1) && click("4", -2) && click("4", -3));
    Xdotool({"click", "6"});
    Xdotool({"click", "7"});
    EXPECT_TRUE(click("4", -4)) << term->TopLine();
    EXPECT_TRUE(click("5", -3)) << term->TopLine();
}

// Shift+click on a board tab scrolled back blanks the cell shown under the pointer, a
// line of the scroll-back, and leaves the live screen's cell at that place alone.
TEST(PanelXMouse, ShiftClickScrolledBackBlanksTheCellShown) {
    if (!HaveHand()) GTEST_SKIP() << "no X display, xclip, xdotool or python3";
    ShownTab tab;
    ASSERT_TRUE(tab.OpenScrolledBack(true));
    TTnEmulVT* term = tab.panel.GetEmulator();
    QScrollBar* bar = term->VScrollBar();
    ASSERT_TRUE(bar && bar->isVisible());
    ASSERT_LT(bar->minimum(), -3);
    // Three lines back, as the bar's thumb takes it.
    bar->setValue(-3);
    ASSERT_TRUE(tab.Wait([&] { return term->TopLine() == -3; }, 5000)) << term->TopLine();
    const TLine& shown = term->Screen.LineAt(10 - 3);
    const TLine& live = term->Screen.LineAt(10);
    ASSERT_EQ(shown.Text[2], 'n');
    ASSERT_EQ(live.Text[2], 'n');
    Xdotool(ShownTab::Move(tab.Global(10, 2)) << "keydown" << "shift" << "click" << "1" << "keyup" << "shift");
    ASSERT_TRUE(tab.Wait([&] { return shown.Text[2] == ' '; }, 5000));
    EXPECT_EQ(live.Text[2], 'n');
    EXPECT_EQ(term->TopLine(), -3);
}

TEST(PanelXMouse, ComposedTextShowsAtTheCursor) {
    if (!HaveHand()) GTEST_SKIP() << "no X display, xclip, xdotool or python3";
    ShownTab tab;
    ASSERT_TRUE(tab.OpenWith(PutBytes(3, 0, B5("發文: "))));
    TTnEmulVT* term = tab.panel.GetEmulator();
    tab.board.Command("send " + QByteArray("\x1b[4;7H").toHex().toStdString());
    ASSERT_TRUE(tab.Wait([&] { return term->Screen.Row() == 3 && term->Screen.Col() == 6; }));
    term->activateWindow();
    term->setFocus();
    QInputMethodEvent e(QString::fromUtf8("ㄓㄨㄥ文"), {{QInputMethodEvent::Cursor, 4, 1, QVariant()}});
    QApplication::sendEvent(term, &e);
    ASSERT_TRUE(tab.Wait([&] { return term->Preedit() == U"ㄓㄨㄥ文"; }, 2000));
    const QImage img = term->grab().toImage();
    EXPECT_TRUE(SavePicture(&tab.panel, "panelxmouse-preedit.png"));
    // Ink in the cells from the cursor (column 6) on, and the candidate list's place
    // right after the composed text.
    const TRect first = term->Geo().CellRect(3, 6);
    int ink = 0;
    for (int x = first.Left; x < term->Geo().CellRect(3, 14).Right; ++x)
        for (int y = first.Top; y < first.Bottom; ++y) ink += img.pixel(x, y) != qRgb(0, 0, 0);
    EXPECT_GT(ink, 20);
    EXPECT_EQ(term->inputMethodQuery(Qt::ImCursorRectangle).toRect().left(), term->Geo().CellRect(3, 14).Left);
    QInputMethodEvent commit;
    commit.setCommitString(QString::fromUtf8("中文"));
    QApplication::sendEvent(term, &commit);
    EXPECT_TRUE(tab.Wait([&] { return tab.board.Received() == "\xA4\xA4\xA4\xE5"; })) << tab.board.Received();
    EXPECT_TRUE(term->Preedit().empty());
}

extern bool g_haveIm;

namespace {

// fcitx5-remote's answer: 0 not running, 1 the keyboard, 2 the input method active.
QString ImState(const QStringList& args = {}) {
    QProcess p;
    p.start(QStringLiteral("/usr/bin/fcitx5-remote"), args);
    p.waitForFinished(5000);
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

}  // namespace

TEST(PanelXMouse, ChewingOnFcitx5ComposesAtTheCursor) {
    if (!HaveHand() || !g_haveIm) GTEST_SKIP() << "no X display, xdotool, python3, or fcitx5 with chewing";
    ShownTab tab;
    ASSERT_TRUE(tab.OpenWith(PutBytes(3, 0, B5("發文: "))));
    TTnEmulVT* term = tab.panel.GetEmulator();
    tab.board.Command("send " + QByteArray("\x1b[4;7H").toHex().toStdString());
    ASSERT_TRUE(tab.Wait([&] { return term->Screen.Row() == 3 && term->Screen.Col() == 6; }));
    // The user clicks into the terminal: the window and the terminal take the focus.
    Xdotool(ShownTab::Move(tab.Global(10, 40)) << "click" << "1");
    ASSERT_TRUE(tab.Wait([&] {
        return term->hasFocus() && QGuiApplication::focusWindow() == tab.panel.windowHandle();
    }, 5000));
    // The input method switched on for the terminal, as the user's hot key would.
    // The application's input context reaches fcitx5 over the bus after the focus; until
    // it has, switching on finds no context to switch.
    ASSERT_TRUE(tab.Wait([&] {
        if (ImState() == "2") return true;
        ImState({"-o"});
        return false;
    }, 20000)) << ImState().toStdString();
    // ㄓㄨㄥ on the standard layout: 5, j, slash; the first tone (space) picks a character,
    // Enter commits it.
    Xdotool({"key", "5", "j", "slash"});
    ASSERT_TRUE(tab.Wait([&] { return term->Preedit() == U"ㄓㄨㄥ"; }, 8000));
    EXPECT_TRUE(SavePicture(&tab.panel, "panelxmouse-fcitx5.png"));
    // The candidate list's place: on the cursor's row, inside the composed text's cells
    // (where in them is the input method's composing cursor).
    const QRect place = term->inputMethodQuery(Qt::ImCursorRectangle).toRect();
    EXPECT_EQ(place, term->CaretCellRect());
    EXPECT_EQ(term->PixelToRow(place.center().y()), 3);
    EXPECT_GE(term->PixelToCol(place.center().x()), 6);
    EXPECT_LE(term->PixelToCol(place.center().x()), 12);
    EXPECT_EQ(tab.board.Received(), "");
    Xdotool({"key", "space"});
    ASSERT_TRUE(tab.Wait([&] { return term->Preedit().size() == 1; }, 8000));
    const std::string chosen = B5(QString::fromStdU32String(term->Preedit()).toUtf8().constData());
    ASSERT_EQ(chosen.size(), 2u);
    Xdotool({"key", "Return"});
    EXPECT_TRUE(tab.Wait([&] { return tab.board.Received() == chosen && term->Preedit().empty(); }))
        << tab.board.Received();
}
