// What the view keeps under the user's hand and what ends it: the rows the wheel scrolls
// over, the link a click opens, the place a drag starts from. xdotool is the hand, the
// board the host, the terminal's pixels and xclip's copy what the user sees and gets.
#include <gtest/gtest.h>

#include <QCursor>
#include <QMouseEvent>
#include <QScrollBar>

#include <functional>

#include "app/panelxmouse/showntab.h"

using namespace norva;
using namespace panelx;
using norva::test::B5;

namespace {

// A Unix tab (scroll bar, 200 rows of scroll-back, links) whose screen holds the given
// lines, written from the top so that the first ones scroll into the scroll-back.
struct UnixTab : ShownTab {
    // Where the terminal last saw the pointer move to.
    struct MoveWatch : QObject {
        QPoint at{-1, -1};
        bool eventFilter(QObject*, QEvent* e) override {
            if (e->type() == QEvent::MouseMove) at = static_cast<QMouseEvent*>(e)->position().toPoint();
            return false;
        }
    } moves;
    UnixTab() {
        panel.GetEmulator()->installEventFilter(&moves);
        panel.resize(1100, 700);  // all 24 rows in sight: the view's range ends at the live screen
        testsite::EditSite(panel, [](TSiteRecord& r) {
            r.IsBBS = 0;
            r.NoScrollBar = 0;
            r.BackRows = 200;
            r.ParseURL = 1;
        });
    }
    bool OpenWithLines(const std::vector<std::string>& lines, const std::string& prompt) {
        std::string draw = "\x1b[H";
        for (const std::string& l : lines) draw += l + "\r\n";
        return OpenWith(draw + prompt);
    }
    // Moves the pointer to a cell and waits until the terminal has seen it there (a move
    // to where the application last saw the pointer would be no move at all for it).
    bool PointAt(int row, int col) {
        TTnEmulVT* term = panel.GetEmulator();
        Xdotool(Move(Global(row, col)));
        return Wait([&] {
            const QPoint at = term->mapFromGlobal(QCursor::pos());
            return moves.at == at;
        }, 5000);
    }
    // Turns the wheel n notches (up when n > 0) over the pointer and waits until the
    // terminal has had them all.
    void Wheel(int n) {
        EventCount wheels(panel.GetEmulator(), QEvent::Wheel);
        for (int i = 0; i < std::abs(n); ++i) Xdotool({"click", n > 0 ? "4" : "5"});
        Wait([&] { return wheels.Count() >= std::abs(n); }, 5000);
    }
    // The pixels of the cells of one view row, as the terminal paints them.
    QImage RowPicture(int row, int fromCol, int toCol) {
        TTnEmulVT* term = panel.GetEmulator();
        const TRect a = term->Geo().CellRect(row, fromCol), b = term->Geo().CellRect(row, toCol);
        return term->grab().toImage().copy(QRect(QPoint(a.Left, a.Top), QPoint(b.Right - 1, b.Bottom - 1)));
    }
};

std::vector<std::string> NumberedLines(int n) {
    std::vector<std::string> lines;
    for (int i = 0; i < n; ++i) lines.push_back("line " + std::to_string(i));
    return lines;
}

}  // namespace

// Scrolled back, the scroll bar is unticked (the tab then keeps no scroll-back) or the
// scroll-back is cut: the wheel moves the view only over rows that still exist, the bar,
// shown or hidden, holds that range, and the live screen with its prompt is painted.
TEST(PanelXView, TheWheelScrollsOnlyRowsThatExist) {
    if (!HaveHand()) GTEST_SKIP() << "no X display, xclip, xdotool or python3";
    const struct {
        const char* name;
        std::vector<std::function<void(TSiteRecord&)>> edits;  // each applied as the site dialog's OK does
        int afterUp, afterDown;  // the top row after three notches up, then one down
    } cases[] = {
        {"bar unticked", {[](TSiteRecord& r) { r.NoScrollBar = 1; }}, 0, 0},
        {"bar unticked, then ticked again",
         {[](TSiteRecord& r) { r.NoScrollBar = 1; }, [](TSiteRecord& r) { r.NoScrollBar = 0; }}, 0, 0},
        {"scroll-back cut to 3 rows", {[](TSiteRecord& r) { r.BackRows = 3; }}, -2, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        UnixTab tab;
        ASSERT_TRUE(tab.OpenWithLines(NumberedLines(60), "host$ "));
        TTnEmulVT* term = tab.panel.GetEmulator();
        const QImage prompt = tab.RowPicture(23, 0, 5);
        Xdotool(ShownTab::Move(tab.Global(10, 40)));
        tab.Wheel(3);
        ASSERT_EQ(term->TopLine(), -3);
        for (const auto& edit : c.edits) {
            TSiteRecord r = tab.panel.GetSite();
            edit(r);
            tab.panel.ApplySiteRecord(r);
        }
        tab.Wheel(3);
        EXPECT_EQ(term->TopLine(), c.afterUp);
        tab.Wheel(-1);
        EXPECT_EQ(term->TopLine(), c.afterDown);
        const auto [lo, hi] = term->TopLineRange();
        EXPECT_GE(term->TopLine(), term->Screen.OldestRow());
        const QScrollBar* bar = term->VScrollBar();
        EXPECT_EQ(bar->minimum(), lo);
        EXPECT_EQ(bar->maximum(), hi);
        EXPECT_EQ(bar->value(), term->TopLine());
        if (c.afterDown == 0) {
            EXPECT_TRUE(tab.RowPicture(23, 0, 5) == prompt) << "the prompt's row is not painted as it was";
        } else {
            // The row shown at the bottom is the one above the live screen's last.
            EXPECT_EQ(std::string(reinterpret_cast<const char*>(term->Screen.LineAt(23 + term->TopLine()).Text), 7),
                      "line 59");
        }
        if (c.edits.size() == 1 && c.afterDown == 0) {
            EXPECT_TRUE(SavePicture(&tab.panel, "panelxview-nobar.png"));
        }
    }
}

// Hovering marks a link. A click opens the link under the pointer and only that: once a
// wheel notch or the host has put other text there, the mark is gone and the click opens
// nothing, until the pointer finds a link again.
TEST(PanelXView, AClickOpensOnlyTheLinkUnderThePointer) {
    if (!HaveHand()) GTEST_SKIP() << "no X display, xclip, xdotool or python3";
    enum class Step { None, WheelUp, HostWrites, WheelUpThenMoveOnto };
    const struct {
        const char* name;
        Step step;
        std::vector<std::string> opened;
    } cases[] = {
        {"click on the marked link", Step::None, {"http://example.com.tw/x?a=1"}},
        {"a wheel notch first", Step::WheelUp, {}},
        {"the host writes over it first", Step::HostWrites, {}},
        {"a notch, then onto the link now there", Step::WheelUpThenMoveOnto, {"http://other.org.tw/a"}},
    };
    // Line 49 comes under the pointer one notch up: no link where line 50's is, another
    // further right.
    std::vector<std::string> lines = NumberedLines(60);
    lines[49] = " Leaving directory build/59             http://other.org.tw/a";
    lines[50] = "see http://example.com.tw/x?a=1 now";
    const int row = 50 - 37;  // 60 lines and the prompt: line 50 is on view row 13
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        UnixTab tab;
        std::vector<std::string> opened;
        tab.panel.SetLinkOpener([&](const std::string& link, QWidget*) { opened.push_back(link); });
        ASSERT_TRUE(tab.OpenWithLines(lines, "host$ "));
        TTnEmulVT* term = tab.panel.GetEmulator();
        ASSERT_EQ(std::string(reinterpret_cast<const char*>(term->Screen.LineAt(row).Text), 3), "see");
        ASSERT_TRUE(tab.PointAt(row, 70) && tab.PointAt(row, 10));
        ASSERT_TRUE(tab.Wait([&] { return term->LinkRect().Top != -1; }, 5000));
        switch (c.step) {
        case Step::None: break;
        case Step::WheelUp:
        case Step::WheelUpThenMoveOnto: tab.Wheel(1); break;
        case Step::HostWrites:
            tab.board.Command("send " + QByteArray::fromStdString(PutBytes(row, 0, lines[49])).toHex().toStdString());
            ASSERT_TRUE(tab.Wait([&] { return term->Screen.LineAt(row).Text[1] == 'L'; }, 5000));
            break;
        }
        if (c.step != Step::None) {
            // The mark and the hand are gone at once, without a move of the pointer.
            EXPECT_EQ(term->LinkRect().Top, -1);
            EXPECT_NE(term->cursor().shape(), Qt::PointingHandCursor);
        }
        if (c.step == Step::WheelUp) {
            EXPECT_TRUE(SavePicture(&tab.panel, "panelxview-notch.png"));
        }
        if (c.step == Step::WheelUpThenMoveOnto) {
            ASSERT_TRUE(tab.PointAt(row, 45));
            ASSERT_TRUE(tab.Wait([&] { return term->LinkRect().Top != -1; }, 5000));
        }
        EventCount releases(term, QEvent::MouseButtonRelease);
        Xdotool({"click", "1"});
        ASSERT_TRUE(tab.Wait([&] { return releases.Count() == 1; }, 5000));
        EXPECT_EQ(opened, c.opened);
    }
}

// A quick drag: however far the first movement after the press goes, the selection and
// its copy start at the character the button went down on.
TEST(PanelXView, ADragSelectsFromWhereTheButtonWentDown) {
    if (!HaveHand()) GTEST_SKIP() << "no X display, xclip, xdotool or python3";
    const std::string text = B5("ETEN: ぁあぃいぅう");
    const int end = static_cast<int>(text.size());  // the pointer's own column is not taken
    ShownTab tab;
    ASSERT_TRUE(tab.OpenWith(PutBytes(12, 0, text)));
    tab.panel.SetCopyOptions(true, false);
    TTnEmulVT* term = tab.panel.GetEmulator();
    for (const int firstMove : {1, 8, 16, 30}) {
        SCOPED_TRACE("first move " + std::to_string(firstMove) + " px");
        Xclip({"-i", "-selection", "clipboard"}, "before");
        ASSERT_TRUE(tab.Wait([&] { return Clipboard() == "before"; }, 5000));
        // Just inside the first character's left edge.
        const QPoint press = term->mapToGlobal(QPoint(term->Geo().CellRect(12, 0).Left + 1, tab.Cell(12, 0).y()));
        Xdotool(ShownTab::Move(press) << "mousedown" << "1");
        Xdotool(ShownTab::Move(press + QPoint(firstMove, 0)));
        ASSERT_TRUE(tab.Wait([&] { return term->Captured(); }, 5000));
        Xdotool(ShownTab::Move(tab.Global(12, end)));
        ASSERT_TRUE(tab.Wait([&] {
            return term->Selection().Top != -1 && term->PixelToCol(term->Selection().Right) == end;
        }, 5000));
        const QImage shown = term->grab().toImage();
        EXPECT_TRUE(tab.Inverted(shown, 12, 0));
        EXPECT_TRUE(tab.Inverted(shown, 12, 1));
        if (firstMove == 30) {
            EXPECT_TRUE(SavePicture(&tab.panel, "panelxview-quickdrag.png"));
        }
        tab.Release();
        EXPECT_TRUE(tab.Wait([&] { return Clipboard() == "ETEN: ぁあぃいぅう"; }, 8000)) << Clipboard();
    }
}
