// The telnet terminal over a recording connection: Big5 input pairing, chunk feeding, selection, links, mouse mode.
#include "term/tnemulvt.h"

#include "common/qtwait.h"

#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QPaintEvent>
#include <QTest>

#include <cstring>
#include <gtest/gtest.h>

using namespace norva;

namespace {

struct Fixture {
    TTnEmulVT vt;
    bool connected = true;
    std::vector<std::string> sends;
    int immediate = 0;
    Fixture() {
        vt.ConnectedProbe = [this] { return connected; };
        vt.RawSend = [this](const char* d, int n) {
            sends.emplace_back(d, static_cast<std::size_t>(n));
            return n;
        };
        vt.OnImmediateRepaint = [this] { ++immediate; };
        vt.SetRows(24);
        vt.resize(vt.sizeHint());
        vt.Screen.ClearAll();
        vt.Screen.ResetDirty();
    }
    void Keys(std::string_view bytes) {
        for (char c : bytes) vt.KeyPress(static_cast<std::uint8_t>(c));
    }
    void Chunk(std::string s) { vt.CnxDataAvailable(s.data(), static_cast<int>(s.size())); }
    std::string Row(int r, int n) const {
        return std::string(reinterpret_cast<const char*>(vt.Screen.LineAt(r).Text), static_cast<std::size_t>(n));
    }
};

TEST(Big5Input, Pairs) {
    struct Case { const char* name; std::string keys; std::vector<std::string> sends; } cases[] = {
        {"pair_in_one_send", "\xA4\xA4", {"\xA4\xA4"}},
        {"lead_then_ascii", "\xA4" "a", {"\xA4", "a"}},
        {"ascii", "ab", {"a", "b"}},
        {"two_pairs", "\xA4\xA4\xA4\xE5", {"\xA4\xA4", "\xA4\xE5"}},
        {"nul_dropped", std::string("a\0b", 3), {"a", "b"}},
    };
    for (const auto& c : cases) {
        Fixture f;
        f.Keys(c.keys);
        EXPECT_EQ(f.sends, c.sends) << c.name;
    }
    Fixture off;
    off.connected = false;
    off.Keys("a\xA4\xA4");
    EXPECT_TRUE(off.sends.empty());
    EXPECT_EQ(off.vt.SendStr("x"), -1);
    EXPECT_GT(off.vt.LastSendTime(), 0.0);  // stamped even when closed
}

TEST(Big5Input, ComposedTextSendsWholePairs) {
    Fixture f;
    // "許" has the trail byte 0x5C; fed byte by byte it would flush the lead alone.
    QInputMethodEvent im;
    im.setCommitString(QString::fromUtf8("中許a"));
    QApplication::sendEvent(&f.vt, &im);
    EXPECT_EQ(f.sends, (std::vector<std::string>{"\xA4\xA4", "\xB3\x5C", "a"}));
    // The echo of a typed pair is painted at once, once.
    QInputMethodEvent one;
    one.setCommitString(QString::fromUtf8("中"));
    QApplication::sendEvent(&f.vt, &one);
    f.immediate = 0;
    f.Chunk(std::string("xx\xA4\xA4\xA4\xA4") + std::string(30, 'y'));
    EXPECT_EQ(f.immediate, 1);
    f.Chunk(std::string("xx\xA4\xA4") + std::string(30, 'y'));
    EXPECT_EQ(f.immediate, 1);
}

// Kana, Cyrillic letters and circled numbers from an input method or a key's text go out
// as the ETEN pairs boards show them by.
TEST(Big5Input, EtenCharactersTypedSendTheirPairs) {
    struct Case { const char* text; std::vector<std::string> sends; } cases[] = {
        {"ぁ", {"\xC6\xE7"}},
        {"ァА①", {"\xC7\x7B", "\xC7\xF3", "\xC6\xA1"}},
        {"中ぁa", {"\xA4\xA4", "\xC6\xE7", "a"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Fixture im;
        QInputMethodEvent commit;
        commit.setCommitString(QString::fromUtf8(c.text));
        QApplication::sendEvent(&im.vt, &commit);
        EXPECT_EQ(im.sends, c.sends);
        Fixture key;
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString::fromUtf8(c.text));
        QApplication::sendEvent(&key.vt, &press);
        EXPECT_EQ(key.sends, c.sends);
    }
}

// A commit the code page cannot hold whole goes nowhere: the host never gets part of what
// was written ("人" without "个"), whether the missing character leads, follows or stands alone.
TEST(Big5Input, ACommitBig5CannotHoldWholeSendsNothing) {
    for (const char* text : {"个人", "人个", "naïve", "😀"}) {
        SCOPED_TRACE(text);
        Fixture f;
        QInputMethodEvent im;
        im.setCommitString(QString::fromUtf8(text));
        QApplication::sendEvent(&f.vt, &im);
        EXPECT_TRUE(f.sends.empty());
        QKeyEvent key(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString::fromUtf8(text));
        QApplication::sendEvent(&f.vt, &key);
        EXPECT_TRUE(f.sends.empty());
    }
}

TEST(Big5Input, ComposedTextShowsAtTheCursorUntilCommitted) {
    Fixture f;
    f.Chunk("\x1b[3;5H");  // the cursor at row 2, column 4
    const TLine before = f.vt.Screen.LineAt(2);
    const QColor back = f.vt.BackColor(), ink(0xC8, 0xC8, 0xC8);
    // A cell's pixels as painted: the composed text's ink, and its underline two pixels
    // above the cell's bottom.
    auto cell = [&](int col) {
        const TRect r = f.vt.Geo().CellRect(2, col);
        const int il = f.vt.InternalLeading();
        return QRect(QPoint(r.Left, r.Top + il), QPoint(r.Right - 1, r.Bottom - 1 + il));
    };
    auto drawn = [&](const QImage& img, int col) {
        const QRect r = cell(col);
        bool underline = true, text = false;
        for (int x = r.left(); x <= r.right(); ++x) {
            underline = underline && img.pixelColor(x, r.bottom() - 1) == ink;
            for (int y = r.top(); y < r.bottom() - 1; ++y) text = text || img.pixelColor(x, y) != back;
        }
        return underline && text;
    };
    auto blank = [&](const QImage& img, int col) {
        const QRect r = cell(col);
        for (int x = r.left(); x <= r.right(); ++x)
            for (int y = r.top(); y <= r.bottom(); ++y)
                if (img.pixelColor(x, y) != back) return false;
        return true;
    };
    struct Step {
        const char* name;
        QString preedit, commit;
        int cursor;           // in the composed text; -1: no cursor attribute
        int firstCol, endCol;  // cells drawn, of 4..9
        int caretCol;
        std::vector<std::string> sends;
    } steps[] = {
        {"three bopomofo", QString::fromUtf8("ㄓㄨㄥ"), {}, 3, 4, 10, 10, {}},
        {"a character chosen", QString::fromUtf8("中"), {}, -1, 4, 6, 6, {}},
        {"the cursor inside", QString::fromUtf8("中文"), {}, 1, 4, 8, 6, {}},
        {"committed", {}, QString::fromUtf8("中"), 0, 4, 4, 4, {"\xA4\xA4"}},
        {"composing again", QStringLiteral("ab"), {}, 2, 4, 6, 6, {"\xA4\xA4"}},
        {"cancelled", {}, {}, 0, 4, 4, 4, {"\xA4\xA4"}},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        QList<QInputMethodEvent::Attribute> attrs;
        if (s.cursor >= 0) attrs.push_back({QInputMethodEvent::Cursor, s.cursor, 1, QVariant()});
        QInputMethodEvent e(s.preedit, attrs);
        e.setCommitString(s.commit);
        QApplication::sendEvent(&f.vt, &e);
        const QImage img = f.vt.grab().toImage();
        for (int col = 4; col < 10; ++col) {
            SCOPED_TRACE(col);
            if (col >= s.firstCol && col < s.endCol) EXPECT_TRUE(drawn(img, col));
            else EXPECT_TRUE(blank(img, col));
        }
        EXPECT_EQ(f.vt.inputMethodQuery(Qt::ImCursorRectangle).toRect(), cell(s.caretCol));
        EXPECT_EQ(f.sends, s.sends);
        // Only drawn: the screen's cells stay as they were.
        EXPECT_EQ(std::memcmp(f.vt.Screen.LineAt(2).Text, before.Text, TLine::Cells), 0);
    }
}

TEST(ChunkFeed, PairsAndImmediateRepaints) {
    struct Case { const char* name; std::string chunk; int immediate; } cases[] = {
        {"short_big5", std::string("\xA4\xA4\xA4\xE5") + "abcdef", 1},
        {"short_ascii_first", std::string("A\xA4\xA4") + "bcdefgh", 0},
        {"thirty_bytes", std::string("\xA4\xA4") + std::string(28, 'x'), 0},
        {"scrolls_the_screen", std::string("\xA4\xA4") + "\x1b[24;1H\n", 0},  // all invalid
    };
    for (const auto& c : cases) {
        Fixture f;
        f.Chunk(c.chunk);
        EXPECT_EQ(f.immediate, c.immediate) << c.name;
    }
    Fixture f;
    f.Chunk("A\xA4\xA4" "B");
    f.Chunk("\xB3");  // a trailing single high byte is fed alone...
    f.Chunk("\x5C");  // ...and completes on the screen with the next chunk
    EXPECT_EQ(f.Row(0, 5), "A\xA4\xA4" "B\xB3");
    EXPECT_EQ(f.Row(0, 6).substr(5), "\x5C");
    int after = 0;
    f.vt.AfterDataAvailable = [&](TTnEmulVT*, char*, int& len) { after += len; };
    f.Chunk("xyz");
    EXPECT_EQ(after, 3);
}

// Notes the region of every paint the terminal gets.
struct PaintLog : QObject {
    QRegion Painted;
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint) Painted += static_cast<QPaintEvent*>(e)->region();
        return false;
    }
};

TEST(ChunkFeed, ChangesHeldInAFrameArePaintedWhenItEnds) {
    // A burst of chunks: the first is drawn at once, the rest of the frame's changes (on
    // another row) wait for the frame's end and are then painted without further input.
    Fixture f;
    f.vt.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f.vt));
    PaintLog log;
    f.vt.installEventFilter(&log);
    f.Chunk("\x1b[1;1Hfirst");
    for (int i = 0; i < 50; ++i) f.Chunk("\x1b[11;1Hburst " + std::to_string(i));
    const TRect row = f.vt.Geo().CellRect(10, 0);
    const QPoint inRow(row.Left + 2, row.Top + f.vt.InternalLeading() + 2);
    EXPECT_TRUE(testkit::WaitFor([&] { return log.Painted.contains(inRow); }, 5000));
    EXPECT_EQ(f.Row(10, 8), "burst 49");
    f.vt.removeEventFilter(&log);
}

TEST(Selection, DragsAndClicks) {
    Fixture f;
    f.Chunk("line one has http://www.abc.com/x?a=b in it\r\nsecond line\r\nthird line");
    f.vt.show();
    QApplication::processEvents();
    auto at = [&](int row, int col) {
        TRect r = f.vt.Geo().CellRect(row, col);
        return QPoint(r.Left + 2, r.Top + 3);
    };
    // Drag from (row 0, col 2) to (row 1, col 6): down-right.
    QTest::mousePress(&f.vt, Qt::LeftButton, {}, at(0, 2));
    QTest::mouseMove(&f.vt, at(0, 2));
    QTest::mouseMove(&f.vt, at(1, 6));
    QTest::mouseRelease(&f.vt, Qt::LeftButton, {}, at(1, 6));
    EXPECT_EQ(f.vt.Selection(), (TRect{f.vt.ColLeftAt(at(0, 2).x()), f.vt.RowTopAt(at(0, 2).y()),
                                     f.vt.ColLeftAt(at(1, 6).x()), f.vt.Geo().CellRect(1, 0).Bottom}));
    // Up-left drag in line mode is kept, not dropped.
    f.vt.SetSelectMode(smLine);
    QTest::mousePress(&f.vt, Qt::LeftButton, {}, at(2, 8));
    QTest::mouseMove(&f.vt, at(2, 8));
    QTest::mouseMove(&f.vt, at(1, 3));
    QTest::mouseRelease(&f.vt, Qt::LeftButton, {}, at(1, 3));
    EXPECT_NE(f.vt.Selection().Top, -1);
    EXPECT_LT(f.vt.Selection().Right, f.vt.Selection().Left);
    // A drag within one cell leaves no selection.
    f.vt.SetSelectMode(smBlock);
    QTest::mousePress(&f.vt, Qt::LeftButton, {}, at(1, 3));
    QTest::mouseMove(&f.vt, at(1, 3));
    QTest::mouseMove(&f.vt, at(1, 3) + QPoint(1, 0));
    QTest::mouseRelease(&f.vt, Qt::LeftButton, {}, at(1, 3) + QPoint(1, 0));
    EXPECT_EQ(f.vt.Selection().Top, -1);
    // Hover and click on a link pass the word as shown.
    f.vt.SetParseURL(true);
    std::string clicked;
    f.vt.OnLinkClick = [&](TTnEmulVT*, const std::string& s) { clicked = s; };
    QTest::mouseMove(&f.vt, at(0, 20));
    EXPECT_NE(f.vt.LinkRect().Top, -1);
    QTest::mousePress(&f.vt, Qt::LeftButton, {}, at(0, 20));
    QTest::mouseRelease(&f.vt, Qt::LeftButton, {}, at(0, 20));
    EXPECT_EQ(clicked, "http://www.abc.com/x?a=b");
}

TEST(MouseMode, ReportsOrSelectsWithShift) {
    Fixture f;
    f.Chunk("\x1b[?1000h");
    ASSERT_TRUE(f.vt.Screen.MouseMode());
    f.vt.show();
    TRect c = f.vt.Geo().CellRect(2, 4);
    QPoint p(c.Left + 1, c.Top + 2);
    QTest::mousePress(&f.vt, Qt::LeftButton, {}, p);
    QTest::mouseRelease(&f.vt, Qt::LeftButton, {}, p);
    EXPECT_EQ(f.sends, (std::vector<std::string>{"\x1b[M\x20\x25\x23", "\x1b[M\x23\x25\x23"}));
    f.sends.clear();
    QTest::mousePress(&f.vt, Qt::LeftButton, Qt::ShiftModifier, p);
    EXPECT_TRUE(f.vt.ButtonDown());
    EXPECT_TRUE(f.sends.empty());
}

}  // namespace

namespace {

TEST(ChunkFeed, ConnectStartsWithAFreshParser) {
    Fixture f;
    f.Chunk("\x1b[1;31m\x1b[12");  // colours set and a sequence left half read by the last link
    f.vt.SetAddress("127.0.0.1", "9");
    f.vt.Connect();
    f.Chunk("ok");
    EXPECT_EQ(f.Row(0, 2), "ok");
    EXPECT_EQ(f.vt.Screen.LineAt(0).Attr[0], 7);
    f.vt.Disconnect();
}

}  // namespace

namespace {

// An escape text too long to be one (80 bytes collected) is abandoned with the terminal's
// information beep, once, also when the text comes in two chunks; what follows shows as
// text. A sequence of normal length beeps nothing.
TEST(ChunkFeed, AnAbandonedEscapeTextBeeps) {
    struct Case { const char* name; std::string chunk; int beeps; std::string shown; } cases[] = {
        {"79 digits after ESC [", "\x1b[" + std::string(79, '1') + "ok", 1, "ok"},
        {"split over two chunks", "\x1b[" + std::string(40, '2') + "|" + std::string(39, '2') + "ok", 1, "ok"},
        {"a normal sequence", "\x1b[12;1Hok", 0, "ok"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        int beeps = 0;
        f.vt.Beeper = [&] { ++beeps; };
        const std::size_t cut = c.chunk.find('|');
        if (cut == std::string::npos) {
            f.Chunk(c.chunk);
        } else {
            f.Chunk(c.chunk.substr(0, cut));
            f.Chunk(c.chunk.substr(cut + 1));
        }
        EXPECT_EQ(beeps, c.beeps);
        const int row = f.vt.Screen.Row();
        const int col = f.vt.Screen.Col();
        ASSERT_GE(col, 2);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(f.vt.Screen.LineAt(row).Text) + col - 2, 2), c.shown);
    }
}

}  // namespace
