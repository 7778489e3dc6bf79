// The terminal widget rendered offscreen: probe pixels of colours, figures, pairs, blink, caret, selection; key routing.
#include "term/emulvt.h"

#include <QAction>
#include <QDir>
#include <QImage>
#include <QMainWindow>
#include <QTest>
#include <gtest/gtest.h>

using namespace norva;

namespace {

struct Board {
    TEmulVT vt;
    Board() {
        vt.SetFont(QStringLiteral("細明體"), 12);
        vt.SetRows(24);
        vt.resize(vt.sizeHint());
        vt.Screen.ClearAll();
        vt.Screen.ResetDirty();
    }
    void Feed(std::string_view s) {
        for (char c : s) vt.WriteByte(static_cast<std::uint8_t>(c));
        vt.UpdateScreen();
    }
    // Centre of cell (row, col) in client pixels, inside the painted cell.
    QPoint Cell(int row, int col, int dx = 0, int dy = 0) const {
        TRect r = vt.Geo().CellRect(row, col);
        return QPoint((r.Left + r.Right) / 2 + dx, (r.Top + r.Bottom) / 2 + vt.InternalLeading() + dy);
    }
    QColor Pal(int i) const { return vt.GetPaletteColor(i); }
};

// Whether any pixel of the cell has colour c.
bool CellHas(const QImage& img, const TEmulVT& vt, int row, int col, const QColor& c) {
    TRect r = vt.Geo().CellRect(row, col);
    for (int y = r.Top + vt.InternalLeading(); y < r.Bottom + vt.InternalLeading(); ++y)
        for (int x = r.Left; x < r.Right; ++x)
            if (img.pixelColor(x, y) == c) return true;
    return false;
}

TEST(EmulVTPaint, BoardScreenProbes) {
    Board b;
    b.vt.SetBackColor(QColor(0, 0, 0));
    // Bright white on blue, a reverse cell, a double box corner and line, a half-coloured
    // "中" (red lead, green trail), an upper half block.
    b.Feed("\x1b[1;37;44mA\x1b[0m \x1b[7mR\x1b[0m ");
    b.Feed("\x1b(0lqk\x1b(B");
    b.Feed("\x1b[2;1H\x1b[31m\xA4\x1b[32m\xA4\x1b[0m");
    b.vt.Screen.MoveCursor(10, 1);
    b.vt.SetXlat(false);  // translate line-drawing designations into figure codes
    b.Feed("\x1b(0lqk\x1b(B");
    QImage img = b.vt.RenderToImage();
    // A: blue background around a white glyph.
    EXPECT_EQ(img.pixelColor(b.vt.Geo().CellRect(0, 0).Left + 1, b.Cell(0, 0).y() + 8), b.Pal(4));
    EXPECT_TRUE(CellHas(img, b.vt, 0, 0, b.Pal(15)));
    // R in reverse: black on C0C0C0.
    EXPECT_TRUE(CellHas(img, b.vt, 0, 2, QColor(0xC0, 0xC0, 0xC0)));
    EXPECT_TRUE(CellHas(img, b.vt, 0, 2, QColor(0, 0, 0)));
    // The pair: red glyph pixels in the left cell, green in the right one.
    EXPECT_TRUE(CellHas(img, b.vt, 1, 0, b.Pal(1)));
    EXPECT_FALSE(CellHas(img, b.vt, 1, 0, b.Pal(2)));
    EXPECT_TRUE(CellHas(img, b.vt, 1, 1, b.Pal(2)));
    EXPECT_FALSE(CellHas(img, b.vt, 1, 1, b.Pal(1)));
    // The frame's horizontal line at the cell centre row.
    TRect q = b.vt.Geo().CellRect(1, 11);
    int cy = (q.Top + q.Bottom + 2 * b.vt.InternalLeading()) / 2;
    for (int x = q.Left; x < q.Right; ++x) EXPECT_EQ(img.pixelColor(x, cy), b.Pal(7)) << x;
    EXPECT_EQ(img.pixelColor((q.Left + q.Right) / 2, cy - 3), QColor(0, 0, 0));
    // The margin is BackColor.
    EXPECT_EQ(img.pixelColor(0, 0), QColor(0, 0, 0));
    EXPECT_EQ(img.pixelColor(1, 40), QColor(0, 0, 0));
}

TEST(EmulVTPaint, BlinkSelectionAndCaret) {
    Board b;
    b.Feed("\x1b[5;33;41mBLINK\x1b[0m plain");
    b.vt.Blink(TCustomEmulVT::TBlink::Shown);
    QImage on = b.vt.RenderToImage();
    EXPECT_TRUE(CellHas(on, b.vt, 0, 1, b.Pal(3)));
    b.vt.Blink(TCustomEmulVT::TBlink::Toggle);
    QImage hidden = b.vt.RenderToImage();
    EXPECT_FALSE(CellHas(hidden, b.vt, 0, 1, b.Pal(3)));
    EXPECT_TRUE(CellHas(hidden, b.vt, 0, 1, b.Pal(1)));
    b.vt.Blink(TCustomEmulVT::TBlink::Shown);
    // A selection over cells 6..10 of row 0 inverts them: black background becomes white.
    b.vt.SetSelection(TRect{b.vt.Geo().CellRect(0, 6).Left, b.vt.Geo().MarginTop, b.vt.Geo().CellRect(0, 11).Left,
                           b.vt.Geo().CellRect(0, 0).Bottom});
    QImage sel = b.vt.RenderToImage();
    EXPECT_EQ(sel.pixelColor(b.vt.Geo().CellRect(0, 8).Left, b.Cell(0, 8).y() + 9), QColor(255, 255, 255));
    EXPECT_EQ(sel.pixelColor(b.vt.Geo().CellRect(0, 12).Left, b.Cell(0, 12).y() + 9), QColor(0, 0, 0));
    b.vt.SetSelection(kNoRect);
    // The caret shows at the cursor while focused.
    b.vt.show();
    b.vt.activateWindow();
    b.vt.setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return b.vt.Screen.Focused(); }));  // the focus arrived
    b.vt.RecreateCaret();
    b.vt.ShowCaret();
    QRect cr = b.vt.caretRect();
    TRect cell = b.vt.Geo().CellRect(0, 11);
    EXPECT_EQ(cr.left(), cell.Left);
    QImage caret = b.vt.RenderToImage();
    EXPECT_EQ(caret.pixelColor(cr.left() + 1, cr.bottom() - 1), QColor(255, 255, 255));
}

// Board art as a user sees it: a double frame, Big5 menu text, colours, half-coloured pairs.
TEST(EmulVTPaint, BoardArtReadsWell) {
    Board b;
    b.vt.SetXlat(false);
    b.Feed("\x1b(0\x1b[1;33;44m");
    b.Feed("lqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqk\r\nx\x1b(B\x1b[0;1;37m \xA5\x44\xBF\xEF\xB3\xE6 "
           "\x1b[32m(M)\x1b[0mail \xAB\x48\xA5\xF3     \x1b[31m\xA4\x1b[33m\xA4\x1b[0m"
           "\x1b[44m\xA4\x1b[45m\xA4\x1b[0m   \x1b(0x\r\nmqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqj\x1b(B\r\n");
    b.Feed("\x1b[7m reverse \x1b[0m \x1b[4munder\x1b[0m \x1b[5;31mblink\x1b[0m \x1b[1;36m\xA4\xA4\xA4\xE5"
           "\xBA\xFB\xB0\xF2\x1b[0m");
    QImage img = b.vt.RenderToImage();
    img.copy(0, 0, 300, 110).scaled(900, 330).save(QDir::tempPath() + QStringLiteral("/norva-board-art.png"));
    // The frame's corner and the half-coloured pair on row 1.
    EXPECT_TRUE(CellHas(img, b.vt, 0, 0, b.Pal(11)));
    EXPECT_TRUE(CellHas(img, b.vt, 1, 25, b.Pal(1)));
    EXPECT_TRUE(CellHas(img, b.vt, 1, 26, b.Pal(3)));
    EXPECT_FALSE(CellHas(img, b.vt, 1, 26, b.Pal(1)));
}

// A terminal that records what it types.
class TypingVT : public TEmulVT {
public:
    std::string typed;
    void KeyPress(std::uint8_t k) override { typed += static_cast<char>(k); }
};

TEST(EmulVTKeys, TabShortcutsAndTable) {
    QMainWindow win;
    auto* vt = new TypingVT;
    win.setCentralWidget(vt);
    int copies = 0, pastes = 0;
    QAction copy(QStringLiteral("copy"), &win), paste(QStringLiteral("paste"), &win);
    copy.setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Insert));
    paste.setShortcut(QKeySequence(Qt::SHIFT | Qt::Key_Insert));
    QObject::connect(&copy, &QAction::triggered, [&] { ++copies; });
    QObject::connect(&paste, &QAction::triggered, [&] { ++pastes; });
    win.addAction(&copy);
    win.addAction(&paste);
    std::vector<QString> actions;
    vt->OnFuncAction = [&](TCustomEmulVT*, const TFuncKey& k) { actions.push_back(FuncKeyCommandName(k)); };
    win.show();
    QApplication::setActiveWindow(&win);
    vt->setFocus();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&win));
    ASSERT_TRUE(vt->hasFocus());

    QTest::keyClick(vt, Qt::Key_Tab);
    QTest::keyClick(vt, Qt::Key_A);
    QTest::keyClick(vt, Qt::Key_C, Qt::ControlModifier);
    QTest::keyClick(vt, Qt::Key_Up);
    QTest::keyClick(vt, Qt::Key_8, Qt::KeypadModifier);  // Num Lock on: the character path
    EXPECT_EQ(vt->typed, std::string("\ta\x03\x1bOA8"));
    EXPECT_TRUE(vt->hasFocus());  // Tab stayed in the terminal

    // Caps Lock on, as X11 reports it: the key's keycode (56 for B) and the lock bit in the
    // state word, Shift's bit beside it when held.
    vt->typed.clear();
    for (Qt::KeyboardModifiers mods : {Qt::KeyboardModifiers{}, Qt::KeyboardModifiers{Qt::ShiftModifier}}) {
        const quint32 state = 0x2 | (mods & Qt::ShiftModifier ? 0x1 : 0);
        QKeyEvent press(QEvent::KeyPress, Qt::Key_B, mods, 56, 'b', state, QStringLiteral("B"));
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_B, mods, 56, 'b', state, QStringLiteral("B"));
        QApplication::sendEvent(vt, &press);
        QApplication::sendEvent(vt, &release);
    }
    EXPECT_EQ(vt->typed, "BB");

    // Ctrl+Insert has no entry of its own: the window's copy shortcut fires. Shift+Insert
    // is claimed by the table and reaches the paste command through OnFuncAction.
    QTest::keyClick(vt, Qt::Key_Insert, Qt::ControlModifier);
    QTest::keyClick(vt, Qt::Key_Insert, Qt::ShiftModifier);
    EXPECT_EQ(copies, 1);
    EXPECT_EQ(pastes, 0);
    ASSERT_EQ(actions.size(), 1u);
    EXPECT_EQ(actions[0], QString::fromUtf8("貼上"));
    EXPECT_GT(vt->LastSendTime(), 0.0);

    // Composed text is encoded in Big5.
    vt->typed.clear();
    QInputMethodEvent im;
    im.setCommitString(QString::fromUtf8("中a"));
    QApplication::sendEvent(vt, &im);
    EXPECT_EQ(vt->typed, "\xA4\xA4" "a");
}

}  // namespace
