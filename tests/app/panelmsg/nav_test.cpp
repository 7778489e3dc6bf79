// The panel's mouse on the scripted board: hover and clicks on a list, the article a
// click opens, the popup guard, Shift against Ctrl+Shift, the middle button, the hint of
// a wide screen, and copy and paste through the clipboard.
#include <gtest/gtest.h>

#include <functional>

#include <QApplication>
#include <QClipboard>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>

#include "app/model/mousenav.h"
#include "app/ui/navcursors.h"
#include "app/ui/tnform_res.h"
#include "common/boardscreen.h"
#include "common/editsite.h"
#include "platform/clipboard.h"
#include "session.h"

using namespace norva;

namespace {

// Builds the move event by hand so that held buttons can be passed, since a drag needs them. The
// event itself names no button, as a move has none. sendEvent delivers it synchronously, so the
// checks on the next line already see its effect.
void Move(QWidget* w, QPoint p, Qt::MouseButtons buttons = Qt::NoButton) {
    QMouseEvent e(QEvent::MouseMove, QPointF(p), QPointF(w->mapToGlobal(p)), Qt::NoButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

// The three-byte ANSI cursor-down sequence. The board receives one of these for each row a click
// moves through the list.
const std::string kDown = "\x1b[B";

// The tab opened on the scene's board list, once the list is recognised.
bool OpenList(BoardTab& tab) {
    // The && short-circuits, so a tab that fails to connect returns false without waiting the full
    // eight seconds for the list.
    return tab.Open() && tab.Wait([&] { return tab.panel.RecognizeScreen() == TScreenKind::BoardList; });
}

// The same with mouse navigation on.
bool OpenNavigatedList(BoardTab& tab) {
    // Switched on before opening, so navigation is active from the first screen the board draws.
    tab.panel.SetMouseNavigation(true);
    return OpenList(tab);
}

}  // namespace

TEST(PanelMouse, HoverAndClicksDriveTheList) {
    if (!HaveBoard()) GTEST_SKIP() << "no /usr/bin/python3";
    BoardTab tab("nav", 0);
    ASSERT_TRUE(OpenNavigatedList(tab));
    TTnEmulVT* term = tab.panel.GetEmulator();

    Move(term, tab.Cell(8, 30));
    // the row under the pointer is underlined
    EXPECT_NE(term->HoverLine().Top, -1);
    // Column 1 is used only to get the row's top pixel. The hover rectangle must start on row 8,
    // the row under the pointer.
    EXPECT_EQ(term->HoverLine().Top, term->Geo().CellRect(8, 1).Top);
    EXPECT_EQ(term->cursor().shape(), Qt::PointingHandCursor);
    // Column 5 of the same row lies outside the area that counts as the item, so the underline
    // goes away even though the row is unchanged.
    Move(term, tab.Cell(8, 5));
    EXPECT_EQ(term->HoverLine().Top, -1);
    EXPECT_EQ(term->cursor().shape(), Qt::BitmapCursor);  // the back cursor

    // The click reaches the board as keys, not as a mouse report: cursor-down presses to the
    // clicked row, then Enter.
    QTest::mouseClick(term, Qt::LeftButton, Qt::NoModifier, tab.Cell(8, 30));
    ASSERT_TRUE(tab.Wait([&] { return tab.panel.RecognizeScreen() == TScreenKind::Reading; }));  // the article shows
    EXPECT_EQ(tab.board.Received(), kDown + kDown + kDown + "\r");
    // A click near the left edge is the back gesture. The board is sent cursor-left.
    QTest::mouseClick(term, Qt::LeftButton, Qt::NoModifier, tab.Cell(10, 3));
    ASSERT_TRUE(tab.Wait([&] { return tab.panel.RecognizeScreen() == TScreenKind::BoardList; }));  // back to the list
    // The first click sent 3 × 3 + 1 = 10 bytes, so substr(10) holds only what this second click
    // added.
    EXPECT_EQ(tab.board.Received().substr(10), "\x1b[D");
    QTest::mouseClick(term, Qt::MiddleButton, Qt::NoModifier, tab.Cell(12, 40));
    // 10 bytes from the first click plus 3 for cursor-left make 13. The middle button adds one
    // more byte, giving 14.
    ASSERT_TRUE(tab.Wait([&] { return tab.board.Received().size() == 14; }));
    EXPECT_EQ(tab.board.Received().substr(13), "\r");
}

TEST(PanelMouse, PopupGuardAndTheRightButton) {
    if (!HaveBoard()) GTEST_SKIP() << "no /usr/bin/python3";
    BoardTab tab("nav", 0);
    QMenu menu;
    menu.addAction(QStringLiteral("full read"));
    ASSERT_TRUE(OpenList(tab));
    TTnEmulVT* term = tab.panel.GetEmulator();

    // A point from before: a press while the tab had no menu bound yet.
    tab.panel.SetMouseNavigation(true);
    // Navigation is on but no menu is bound yet, so the press still records the right-click point.
    // The next check relies on that stale value.
    QTest::mousePress(term, Qt::RightButton, Qt::NoModifier, tab.Cell(5, 30));
    QTest::mouseRelease(term, Qt::RightButton, Qt::NoModifier, tab.Cell(5, 30));
    ASSERT_EQ(tab.panel.GetRightClickY(), tab.Cell(5, 30).y());
    tab.panel.PopupMenu1 = &menu;
    // With navigation off, a right click must clear the point recorded before (back to -1) and
    // must not show the menu, even though one is now bound.
    tab.panel.SetMouseNavigation(false);
    // Mouse navigation off: no menu from the panel, no right-click point.
    QTest::mousePress(term, Qt::RightButton, Qt::NoModifier, tab.Cell(8, 30));
    QTest::mouseRelease(term, Qt::RightButton, Qt::NoModifier, tab.Cell(8, 30));
    EXPECT_EQ(tab.panel.GetRightClickY(), -1);
    EXPECT_FALSE(menu.isVisible());

    tab.panel.SetMouseNavigation(true);
    const QPoint at = tab.Cell(8, 30);
    // The menu opens on the press, not the release. The point is recorded at the same time.
    QTest::mousePress(term, Qt::RightButton, Qt::NoModifier, at);
    EXPECT_TRUE(menu.isVisible());
    EXPECT_EQ(tab.panel.GetRightClickX(), at.x());
    EXPECT_EQ(tab.panel.GetRightClickY(), at.y());
    menu.hide();
    // The release arrives after the menu has been hidden, as it would when a click closes a popup.
    QTest::mouseRelease(term, Qt::RightButton, Qt::NoModifier, at);
    // The release that closed the menu is no click.
    QTest::mouseClick(term, Qt::LeftButton, Qt::NoModifier, at);
    EXPECT_EQ(tab.panel.GetPopupTick(), 0u);
    // The predicate is never true, so this just waits 300 ms. Any late bytes would arrive before
    // the emptiness check.
    tab.board.WaitFor([] { return false; }, 300);
    EXPECT_EQ(tab.board.Received(), "");
    // The next one is.
    QTest::mouseClick(term, Qt::LeftButton, Qt::NoModifier, at);
    EXPECT_TRUE(tab.Wait([&] { return tab.board.Received() == kDown + kDown + kDown + "\r"; }));
}

TEST(PanelMouse, ShiftBlanksACellCtrlShiftDoesNot) {
    if (!HaveBoard()) GTEST_SKIP() << "no /usr/bin/python3";
    BoardTab tab("nav", 0);
    ASSERT_TRUE(OpenList(tab));
    TTnEmulVT* term = tab.panel.GetEmulator();
    // A reference into the screen buffer, so later reads see the edits the clicks make.
    const TLine& row = term->Screen.LineAt(4);
    ASSERT_EQ(row.Text[9], 'o');
    // Shift+click blanks the cell on the local screen only.
    QTest::mouseClick(term, Qt::LeftButton, Qt::ShiftModifier, tab.Cell(4, 9));
    EXPECT_EQ(row.Text[9], ' ');
    // Ctrl+Shift is not treated as Shift: the next cell keeps its letter.
    QTest::mouseClick(term, Qt::LeftButton, Qt::ShiftModifier | Qt::ControlModifier, tab.Cell(4, 10));
    EXPECT_EQ(row.Text[10], 'a');
    // Neither click may send anything to the board. The wait gives stray bytes time to arrive.
    tab.board.WaitFor([] { return false; }, 300);
    EXPECT_EQ(tab.board.Received(), "");
}

TEST(PanelMouse, WideScreensShowTheRestAsAHint) {
    if (!HaveBoard()) GTEST_SKIP() << "no /usr/bin/python3";
    // A 100-column screen, so text can be placed past column 80.
    BoardTab tab("messages", 0, 100);
    ASSERT_TRUE(tab.Open());
    // Draws the string starting at row 10, column 82.
    const std::string draw = norva::test::PutBytes(10, 82, "beyond column 80");
    // The bytes travel hex-encoded inside the board's text command and are sent back as screen
    // data.
    tab.board.Command("send " + QByteArray::fromStdString(draw).toHex().toStdString());
    ASSERT_TRUE(tab.Wait([&] { return tab.panel.GetEmulator()->Screen.LineAt(10).Text[82] == 'b'; }));
    // Hovering at column 80 shows, as a tooltip, the text drawn beyond column 80 on that row.
    Move(tab.panel.GetEmulator(), tab.Cell(10, 80));
    EXPECT_EQ(tab.panel.GetEmulator()->toolTip(), QStringLiteral("beyond column 80"));
    // Over ordinary text at column 40 the tooltip is cleared.
    Move(tab.panel.GetEmulator(), tab.Cell(10, 40));
    EXPECT_TRUE(tab.panel.GetEmulator()->toolTip().isEmpty());
}

TEST(PanelClipboard, DragCopiesAndPastesReachTheBoard) {
    if (!HaveBoard()) GTEST_SKIP() << "no /usr/bin/python3";
    BoardTab tab("messages", 0);
    tab.panel.SetCopyOptions(true, false);
    ASSERT_TRUE(tab.Open());
    const std::string draw =
        norva::test::PutBytes(12, 0, "plain ") + norva::test::PutBytes(12, 6, "gold", 0x0B) + norva::test::PutBytes(13, 0, "next row");
    tab.board.Command("send " + QByteArray::fromStdString(draw).toHex().toStdString());
    TTnEmulVT* term = tab.panel.GetEmulator();
    ASSERT_TRUE(tab.Wait([&] { return term->Screen.LineAt(13).Text[0] == 'n'; }));
    // Press, a one-pixel move to start the drag at the press point, the move to the end, then
    // release. Each move carries the held left button.
    auto drag = [&](QPoint from, QPoint to, Qt::KeyboardModifiers held = Qt::NoModifier) {
        QTest::mousePress(term, Qt::LeftButton, held, from);
        Move(term, from + QPoint(1, 0), Qt::LeftButton);
        Move(term, to, Qt::LeftButton);
        QTest::mouseRelease(term, Qt::LeftButton, held, to);
    };
    term->SetSelectMode(smBlock);
    // Block mode copies columns 0 to 3 of both rows ("plai", "next"); the end column is not
    // included. Each row ends in CRLF.
    drag(tab.Cell(12, 0), tab.Cell(13, 4));
    EXPECT_EQ(ClipboardBytes(CodePage::Big5), "plai\r\nnext\r\n");
    EXPECT_EQ(term->Selection().Top, -1);  // cleared after the copy
    term->SetSelectMode(smLine);
    // Line mode takes the first row whole from column 0 and the last row up to the same end
    // column.
    drag(tab.Cell(12, 0), tab.Cell(13, 4));
    EXPECT_EQ(ClipboardBytes(CodePage::Big5), "plain gold\r\nnext\r\n");
    // Begun with Alt (where the window manager leaves it), a drag is a block whatever the
    // switch; the next plain drag follows the switch again.
    drag(tab.Cell(12, 0), tab.Cell(13, 4), Qt::AltModifier);
    EXPECT_EQ(ClipboardBytes(CodePage::Big5), "plai\r\nnext\r\n");
    drag(tab.Cell(12, 0), tab.Cell(13, 4));
    EXPECT_EQ(ClipboardBytes(CodePage::Big5), "plain gold\r\nnext\r\n");
    // With the second option on, the copy keeps colours as escape sequences.
    tab.panel.SetCopyOptions(true, true);
    // A single-row drag: ten cells, "plain gold". Unlike the multi-row copies, it has no trailing
    // CRLF.
    drag(tab.Cell(12, 0), tab.Cell(12, 10));
    EXPECT_EQ(ClipboardBytes(CodePage::Big5), "plain \x1b[1;33mgold\x1b[m");

    // Text from another program, LF only: CR reaches the board.
    std::string sent;
    // Received holds every byte since connecting, so expectations accumulate rather than being
    // checked one paste at a time.
    auto expect = [&](const std::string& more) {
        sent += more;
        EXPECT_TRUE(tab.Wait([&] { return tab.board.Received() == sent; })) << tab.board.Received();
    };
    // The clipboard holds UTF-8 text with an LF, a CJK character and a colour escape sequence.
    QGuiApplication::clipboard()->setText(QString::fromUtf8("one\ntwo 中 \x1b[1;31mred"));
    tab.panel.PasteClipboard(false);
    // A plain paste turns LF into CR, converts the character to the two bytes shown, and drops the
    // escape sequence.
    expect("one\rtwo \xA4\xA4 red");
    // With the site's EscKey set to 0, a colour paste keeps the sequence but sends its ESC as the
    // byte shown.
    testsite::EditSite(tab.panel, [](TSiteRecord& r) { r.EscKey = 0; });
    tab.panel.PasteClipboard(true);
    expect("one\rtwo \xA4\xA4 \x15[1;31mred");
    // WrapLen is a global. It is saved here and restored at the end, so other tests keep their
    // width.
    const int32_t wrap = WrapLen;
    WrapLen = 5;
    QGuiApplication::clipboard()->setText(QStringLiteral("abcd efgh ij"));
    tab.panel.WrapPasteClipboard();
    // With WrapLen 5, the wrapped paste inserts a CR before " ij" and keeps the rest as given.
    expect("abcd efgh\r ij");
    WrapLen = wrap;
}

// A paste types: a view the user scrolled back returns to the live screen, where the
// board's echo shows.
TEST(PanelClipboard, APasteReturnsAScrolledBackViewToTheLiveScreen) {
    if (!HaveBoard()) GTEST_SKIP() << "no /usr/bin/python3";
    BoardTab tab("messages", 0);
    // A scrollbar and 200 rows of scrollback, so the view can be moved above the live screen.
    testsite::EditSite(tab.panel, [](TSiteRecord& r) {
        r.NoScrollBar = 0;
        r.BackRows = 200;
    });
    ASSERT_TRUE(tab.Open());
    TTnEmulVT* term = tab.panel.GetEmulator();
    std::string lines;
    // Sixty lines push at least 30 rows into the scrollback. The wait below checks for that.
    for (int i = 0; i < 60; ++i) lines += "line " + std::to_string(i) + "\r\n";
    tab.board.Command("send " + QByteArray::fromStdString(lines).toHex().toStdString());
    ASSERT_TRUE(tab.Wait([&] { return term->Screen.OldestRow() <= -30; }));
    std::string sent;
    // All three paste paths use the same clipboard text, so each case adds the same bytes.
    struct Case { const char* name; std::function<void()> paste; std::string bytes; } cases[] = {
        {"paste", [&] { tab.panel.PasteClipboard(false); }, "abc efg"},
        {"paste with colours", [&] { tab.panel.PasteClipboard(true); }, "abc efg"},
        {"wrapped paste", [&] { tab.panel.WrapPasteClipboard(); }, "abc efg"},
    };
    QGuiApplication::clipboard()->setText(QStringLiteral("abc efg"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts 20 rows back. The paste must return the view to row 0.
        term->SetTopLine(-20);
        ASSERT_EQ(term->TopLine(), -20);
        c.paste();
        sent += c.bytes;
        EXPECT_TRUE(tab.Wait([&] { return tab.board.Received() == sent; })) << tab.board.Received();
        EXPECT_EQ(term->TopLine(), 0);
    }
}

TEST(PanelMouse, TheUnderlineAndCursorsAsPainted) {
    if (!HaveBoard()) GTEST_SKIP() << "no /usr/bin/python3";
    BoardTab tab("nav", 0);
    ASSERT_TRUE(OpenNavigatedList(tab));
    TTnEmulVT* term = tab.panel.GetEmulator();
    Move(term, tab.Cell(8, 30));
    ASSERT_NE(term->HoverLine().Top, -1);
    const QImage shot = term->grab().toImage();
    const QString home = qEnvironmentVariable("NORVA_HOME", QStringLiteral("/tmp"));
    // Saved under NORVA_HOME, or /tmp when it is unset, for inspection by eye.
    shot.save(home + QStringLiteral("/hover.png"));
    // The underline: one line in (128, 128, 0) under the hovered row, across the item.
    const int y = term->HoverLine().Bottom;
    // Checks just inside the left end, the middle and just inside the right end of the hover
    // rectangle's bottom row.
    for (int x : {term->HoverLine().Left + 1, (term->HoverLine().Left + term->HoverLine().Right) / 2, term->HoverLine().Right - 1})
        EXPECT_EQ(shot.pixelColor(x, y), QColor(128, 128, 0)) << x;
    // Three pixels lower must not have the colour, so the underline is a thin line and not a
    // filled band.
    EXPECT_NE(shot.pixelColor(term->HoverLine().Left + 1, y + 3), QColor(128, 128, 0));
    // The cursors 1..7, each a different picture, side by side on a sheet to look at.
    constexpr int kSide = 32;
    // One 32-pixel square per cursor, seven in a row.
    QImage sheet(7 * kSide, kSide, QImage::Format_ARGB32);
    sheet.fill(Qt::white);
    QPainter p(&sheet);
    std::vector<QImage> seen;
    for (int k = 1; k <= 7; ++k) {
        const QImage img = NavCursor(k).pixmap().toImage();
        ASSERT_FALSE(img.isNull());
        // Each navigation cursor must match the program's own cursor of the same number, in
        // picture and in hot spot.
        EXPECT_EQ(img, ScreenCursor(k).pixmap().toImage()) << "cursor " << k << " is the program's picture";
        EXPECT_EQ(NavCursor(k).hotSpot(), ScreenCursor(k).hotSpot()) << k;
        // Compared against every earlier picture, so no two of the seven are the same.
        for (const QImage& other : seen) EXPECT_NE(img, other) << k;
        seen.push_back(img);
        p.drawImage((k - 1) * kSide, 0, img);
    }
    p.end();
    sheet.save(home + QStringLiteral("/cursors.png"));
}
