// The telnet terminal's view and its scroll bar: every way of typing returns a view scrolled
// back to the live screen, and the view keeps showing rows when the scroll-back or the
// screen changes under it.
#include "term/tnemulvt.h"

#include <QImage>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QScrollBar>
#include <QTest>

#include <functional>
#include <gtest/gtest.h>

using namespace norva;

namespace {

// A connected terminal with a scroll bar, 24 rows and 80 lines of text above them.
struct ScrolledTerm {
    TTnEmulVT vt;
    QScrollBar bar{Qt::Vertical};
    std::string sent;
    ScrolledTerm() {
        vt.ConnectedProbe = [] { return true; };
        vt.RawSend = [this](const char* d, int n) {
            sent.append(d, static_cast<std::size_t>(n));
            return n;
        };
        vt.SetVScrollBar(&bar);
        vt.SetRows(24);
        vt.SetBackRows(200);
        vt.resize(vt.sizeHint());
        vt.Screen.ClearAll();
        std::string text;
        for (int i = 0; i < 104; ++i) text += "\x1b[1;3" + std::to_string(1 + i % 6) + "mline " + std::to_string(i) + "\r\n";
        vt.CnxDataAvailable(text.data(), static_cast<int>(text.size()));
        vt.UpdateScrollRange();
    }
    // Whether every row of the view was painted: RenderToImage starts from magenta,
    // which no cell and no margin is.
    bool PaintsEveryRow() {
        const QImage img = vt.RenderToImage();
        const TRect text = vt.GetTextRect();
        for (int y = text.Top; y < text.Bottom && y < img.height(); ++y)
            for (int x = text.Left; x < text.Right && x < img.width(); ++x)
                if (img.pixelColor(x, y) == QColor(Qt::magenta)) return false;
        return true;
    }
    bool TopLineOnTheBar() const {
        return vt.TopLine() >= bar.minimum() && vt.TopLine() <= bar.maximum() && bar.value() == vt.TopLine();
    }
};

void Key(QWidget& w, Qt::Key key, const QString& text) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(&w, &press);
}

void Commit(QWidget& w, const QString& text) {
    QInputMethodEvent e;
    e.setCommitString(text);
    QApplication::sendEvent(&w, &e);
}

TEST(LiveView, EveryWayOfTypingReturnsToTheLiveScreen) {
    struct Case {
        const char* name;
        std::function<void(TTnEmulVT&)> type;
        std::string sent;
    } cases[] = {
        {"a letter key", [](TTnEmulVT& vt) { Key(vt, Qt::Key_A, QStringLiteral("a")); }, "a"},
        {"a Chinese key text", [](TTnEmulVT& vt) { Key(vt, Qt::Key_unknown, QString::fromUtf8("中")); }, "\xA4\xA4"},
        {"an input-method commit", [](TTnEmulVT& vt) { Commit(vt, QString::fromUtf8("中文")); }, "\xA4\xA4\xA4\xE5"},
        {"a function key", [](TTnEmulVT& vt) { Key(vt, Qt::Key_Up, {}); }, "\x1bOA"},
        {"a paste or the input window", [](TTnEmulVT& vt) { vt.SendTyped("\xA6\x6E\r"); }, "\xA6\x6E\r"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScrolledTerm t;
        t.vt.SetTopLine(-30);
        ASSERT_EQ(t.vt.TopLine(), -30);
        c.type(t.vt);
        EXPECT_EQ(t.sent, c.sent);
        EXPECT_EQ(t.vt.TopLine(), 0);
        EXPECT_EQ(t.bar.value(), 0);
    }
    // Not connected: nothing is typed and the view stays where the user put it.
    ScrolledTerm off;
    off.vt.ConnectedProbe = [] { return false; };
    off.vt.SetTopLine(-30);
    Commit(off.vt, QString::fromUtf8("中"));
    off.vt.SendTyped("x");
    EXPECT_EQ(off.vt.TopLine(), -30);
    EXPECT_TRUE(off.sent.empty());
}

TEST(LiveView, TheViewStaysOnRowsWhenTheScrollBackOrScreenChanges) {
    struct Case {
        const char* name;
        std::function<void(ScrolledTerm&)> change;
    } cases[] = {
        {"scroll-back cut to 10 rows", [](ScrolledTerm& t) { t.vt.SetBackRows(10); }},
        {"scroll-back removed", [](ScrolledTerm& t) { t.vt.SetBackRows(0); }},
        {"screen grown to 50 rows", [](ScrolledTerm& t) {
             t.vt.SetRows(50);
             t.vt.resize(t.vt.sizeHint());
         }},
        {"screen shrunk to 10 rows", [](ScrolledTerm& t) {
             t.vt.SetRows(10);
             t.vt.resize(t.vt.sizeHint());
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScrolledTerm t;
        t.vt.SetTopLine(-50);
        ASSERT_EQ(t.vt.TopLine(), -50);
        ASSERT_TRUE(t.PaintsEveryRow());
        c.change(t);
        EXPECT_TRUE(t.TopLineOnTheBar()) << t.vt.TopLine() << " on " << t.bar.minimum() << ".." << t.bar.maximum();
        EXPECT_GE(t.vt.TopLine(), t.vt.Screen.OldestRow());
        EXPECT_TRUE(t.PaintsEveryRow()) << t.vt.TopLine();
    }
}

}  // namespace
