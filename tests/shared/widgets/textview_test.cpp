// The colour-text view: painting at probe pixels, mouse and keys, copy, load and save.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <cstdlib>
#include <random>

#include "platform/files.h"
#include "platform/qcodepage.h"
#include "shared/boxfigures.h"
#include "shared/cellpaint.h"
#include "shared/textview.h"

using norva::TColorStringList;
using norva::TextPos;
using norva::TTextView;

namespace {

const QColor kWhite(255, 255, 255), kBlack(0, 0, 0);

// Every test uses the same font, black background, white text and size; the view is shown and
// exposed before any grab, so it has painted.
class ViewTest : public ::testing::Test {
protected:
    TTextView view;
    TColorStringList store;

    void SetUp() override {
        QFont f(QStringLiteral("DejaVu Sans Mono"));
        f.setPixelSize(16);
        view.setFont(f);
        view.SetColor(norva::cl::Black);
        view.SetFontColor(norva::cl::White);
        view.resize(480, 260);
        view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    }

    // store is a fixture member, so it outlives each binding made here.
    void Bind(const std::vector<std::string>& lines) {
        store.LoadFromStrings(lines);
        view.SetColorList(&store);
    }

    // Viewport point at the middle of a cell, taking the scroll position into account: with
    // CharWidth 8 and LeftCol 0, column 5 is at TextOrigin x + 44.
    QPoint CellCenter(int col, int row) const {
        return view.TextOrigin() + QPoint((col - view.LeftCol()) * view.CharWidth() + view.CharWidth() / 2,
                                          (row - view.TopLine()) * view.LineHeight() + view.LineHeight() / 2);
    }
    // The rectangle of n cells starting at col on row.
    QRect Cell(int col, int row, int n = 1) const {
        return {view.TextOrigin() + QPoint((col - view.LeftCol()) * view.CharWidth(),
                                           (row - view.TopLine()) * view.LineHeight()),
                QSize(n * view.CharWidth(), view.LineHeight())};
    }
    // Converting to RGB32 makes pixelColor comparisons independent of the grab's native format.
    QImage Shot() { return view.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32); }

    // A tolerance of 40 per channel lets antialiased edge pixels still count as the colour.
    static bool Near(QColor a, QColor b) {
        return std::abs(a.red() - b.red()) < 40 && std::abs(a.green() - b.green()) < 40 &&
               std::abs(a.blue() - b.blue()) < 40;
    }
    static int Count(const QImage& img, QRect r, QColor c) {
        int n = 0;
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x)
                if (Near(img.pixelColor(x, y), c)) ++n;
        return n;
    }

    // Pixels of an antialiased thin stroke: the target's hue at 40% or more of its strength.
    static int CountTint(const QImage& img, QRect r, QColor t) {
        // A channel whose target is 0 must stay under 60; any other channel needs at least 40% of
        // the target: 255 needs 102 or more.
        auto ok = [](int v, int want) { return want == 0 ? v < 60 : v * 10 >= want * 4; };
        int n = 0;
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x) {
                const QColor c = img.pixelColor(x, y);
                if (ok(c.red(), t.red()) && ok(c.green(), t.green()) && ok(c.blue(), t.blue())) ++n;
            }
        return n;
    }

    void Press(QPoint p, Qt::KeyboardModifiers m = Qt::NoModifier) {
        QTest::mousePress(view.viewport(), Qt::LeftButton, m, p);
    }
    // The move is sent with the left button held, so the view treats it as a drag.
    void Move(QPoint p) {
        QMouseEvent e(QEvent::MouseMove, p, view.viewport()->mapToGlobal(p), Qt::NoButton, Qt::LeftButton,
                      Qt::NoModifier);
        QCoreApplication::sendEvent(view.viewport(), &e);
    }
    void Release(QPoint p) { QTest::mouseRelease(view.viewport(), Qt::LeftButton, Qt::NoModifier, p); }
};

TEST_F(ViewTest, PaintsColoursPairsLinksAndSelection) {
    view.SetPromptColor(norva::cl::Lime);
    // Each line uses SGR escapes for one case: 44 is a blue background, 31 red, 1;33 bold yellow,
    // 1;37 bold white and 5 blink.
    Bind({
        "\x1b[44m    \x1b[m",              // 0: blue background
        "\x1b[31mMMMM\x1b[m",              // 1: red
        "\x1b[1;33mMMMM\x1b[m",            // 2: bold yellow
        "MMMM plain",                      // 3: font colour, selected below
        "\x1b[1;37mMMMM\x1b[m",            // 4: bold white is silver
        "\x1b[1;31m\xA4\x1b[32m\xA4\x1b[m",  // 5: one character, halves red and green
        "go http://x.y ok",                // 6: a link
        ">quote",                          // 7: prompt colour
        "\x1b[5;31mMMMM\x1b[m\x1b[5mhttp://a",  // 8: blinking text and a blinking link
    });
    // The selection rectangle is taken before the clicks, while the view is still scrolled to the
    // origin.
    const QRect s3 = Cell(5, 3, 5);
    view.SetColorList(&store);
    Press(CellCenter(5, 3));
    Move(CellCenter(10, 3));
    Release(CellCenter(10, 3));
    ASSERT_TRUE(view.SelectionMade());

    QImage img = Shot();
    if (const char* shot = std::getenv("NORVA_SHOT")) img.save(QString::fromLocal8Bit(shot));
    // Non-bold colours are the half-strength palette: blue background (0,0,128) and red text
    // (128,0,0).
    EXPECT_EQ(img.pixelColor(CellCenter(1, 0)), QColor(0, 0, 128));
    EXPECT_EQ(img.pixelColor(CellCenter(20, 0)), kBlack);  // right of the text: the view's colour
    EXPECT_GT(Count(img, Cell(0, 1, 4), QColor(128, 0, 0)), 10);
    EXPECT_GT(Count(img, Cell(0, 2, 4), QColor(255, 255, 0)), 10);
    EXPECT_GT(Count(img, Cell(0, 3, 4), kWhite), 10);
    EXPECT_EQ(img.pixelColor(Cell(0, 3).topLeft()), kBlack);
    EXPECT_GT(Count(img, Cell(0, 4, 4), QColor(192, 192, 192)), 10);
    // Bold white is drawn silver, so no pure white appears in that row.
    EXPECT_EQ(Count(img, Cell(0, 4, 4), kWhite), 0);
    // The halves of one glyph in their own colours.
    const QColor red(128, 0, 0), brightRed(255, 0, 0), brightGreen(0, 255, 0);
    EXPECT_GT(CountTint(img, Cell(0, 5), brightRed), 5);
    EXPECT_EQ(CountTint(img, Cell(0, 5), brightGreen), 0);
    EXPECT_GT(CountTint(img, Cell(1, 5), brightGreen), 5);
    EXPECT_EQ(CountTint(img, Cell(1, 5), brightRed), 0);
    // The link is drawn in the link colour, underlined; the words around it are not.
    const QColor link(255, 0, 0);
    EXPECT_EQ(Count(img, Cell(0, 6, 3), link), 0);
    // At least one full row of link pixels across ten cells: the underline.
    EXPECT_GT(Count(img, Cell(3, 6, 10), link), 10 * view.CharWidth() - 1);  // at least the underline
    EXPECT_EQ(Count(img, Cell(13, 6, 3), link), 0);
    EXPECT_GT(Count(img, Cell(0, 7, 6), QColor(0, 255, 0)), 10);
    // Selected cells are inverted: the font colour behind, the view's colour in front.
    EXPECT_EQ(img.pixelColor(s3.topLeft()), kWhite);
    EXPECT_GT(Count(img, s3, kBlack), 10);

    // Blinking starts in the shown phase; each BlinkTick flips it, so after one tick the blinking
    // text is gone and after two it is back with the same count.
    ASSERT_TRUE(view.BlinkPhase());
    const int on = Count(img, Cell(0, 8, 4), red);
    EXPECT_GT(on, 10);
    view.BlinkTick();
    img = Shot();
    EXPECT_EQ(Count(img, Cell(0, 8, 4), red), 0);
    EXPECT_GT(Count(img, Cell(4, 8, 8), link), 8 * view.CharWidth() - 1);  // a blinking link never hides
    view.BlinkTick();
    EXPECT_EQ(Count(Shot(), Cell(0, 8, 4), red), on);
}

// Every glyph's ink lies whole inside its row, for the faces boards are read in (a CJK
// face at the small sizes, and a Latin face whose CJK glyphs come from another face):
// each glyph in the view has all the pixels it has drawn alone. The text keeps off the
// view's left and top edges.
TEST_F(ViewTest, RowsHoldEveryGlyphWholeBesideAMargin) {
    const struct {
        const char* family;
        int pixels, points;
    } faces[] = {
        {"AR PL UMing TW", 12, 0}, {"AR PL UMing TW", 13, 0}, {"AR PL UMing TW", 16, 0},
        {"\xE7\xB4\xB0\xE6\x98\x8E\xE9\xAB\x94", 0, 12},  // 細明體, as a site stores it
        {"DejaVu Sans Mono", 12, 0},
    };
    // Ideographs and the Big5 glyphs that reach furthest up and down in these faces.
    const QString wide = QString::fromUtf8("中文國龘兙兛兞【】「」『』（）｛｝〔〕《》〈〉︽◇◆＿ˍ﹟√↑↓／＼∥∫∮’”"
                                           "｜︳│─┼╳▁▔█▉╞╪╡╒╕╠╬");
    const QString narrow = QStringLiteral("gjpqy|_^W(){}[]$@");
    // Glyphs a blank apart (a narrow glyph may lean into the cells beside it), from
    // column 2 on (clear of the caret), in rows short enough to show whole.
    std::vector<std::pair<QString, int>> rows;  // the glyphs of a row, and their width in cells
    // The wide glyphs are split into rows of twelve, each glyph two cells wide.
    for (int i = 0; i < wide.size(); i += 12) rows.push_back({wide.mid(i, 12), 2});
    rows.push_back({narrow, 1});
    std::vector<std::string> lines;
    for (const auto& [glyphs, cells] : rows) {
        QString line = QStringLiteral("  ");
        for (const QChar ch : glyphs) line += QString(ch) + QLatin1Char(' ');
        lines.push_back(norva::UnicodeToBig5(line));
        // The round trip fails if any glyph has no Big5 form.
        ASSERT_EQ(norva::Big5ToUnicode(lines.back()), line) << "a glyph Big5 lacks";
    }
    for (const auto& face : faces) {
        QFont f(QString::fromUtf8(face.family));
        if (face.pixels) f.setPixelSize(face.pixels);
        else f.setPointSize(face.points);
        // Faces the system cannot supply are skipped, checked against the family CellFont actually
        // resolves to.
        const QString resolved = QFontInfo(norva::CellFont(f)).family();
        if (!QFontDatabase::hasFamily(resolved)) continue;
        SCOPED_TRACE(QString("%1 %2").arg(face.family).arg(face.pixels ? face.pixels : face.points).toStdString());
        view.setFont(f);
        Bind(lines);
        const QImage img = Shot();
        if (const char* dir = std::getenv("NORVA_SHOT_DIR"))
            img.save(QString("%1/textview-rows-%2-%3.png").arg(dir).arg(face.pixels).arg(face.points));
        // Counts non-black pixels, clipped to the image.
        auto ink = [](const QImage& im, QRect r) {
            r &= im.rect();
            int n = 0;
            for (int y = r.top(); y <= r.bottom(); ++y)
                for (int x = r.left(); x <= r.right(); ++x) n += im.pixelColor(x, y) != kBlack;
            return n;
        };
        // Nothing in the margins.
        EXPECT_EQ(ink(img, QRect(0, 0, view.TextOrigin().x(), img.height())), 0);
        EXPECT_EQ(ink(img, QRect(0, 0, img.width(), view.TextOrigin().y())), 0);
        // Each glyph drawn alone in the view's cell face, a cell of room each side and
        // rows of room above and below.
        const QFont cell = norva::CellFont(view.font());
        const QFontMetricsF m(cell);
        const int cw = view.CharWidth(), lh = view.LineHeight();
        // The first row must fit inside the image, or glyphs would be cut by its right edge.
        ASSERT_LE(view.TextOrigin().x() + int(lines[0].size()) * cw, img.width());
        auto alone = [&](const QString& ch, int cells) {
            QImage im((cells + 2) * cw, 4 * lh, QImage::Format_RGB32);
            im.fill(kBlack);
            QPainter p(&im);
            p.setFont(cell);
            p.setPen(kWhite);
            const qreal gw = m.horizontalAdvance(ch);
            // A pair narrower than two cells is centred in them: with cw 8 and gw 14, x = 1.
            const qreal x = cells == 2 && gw < 2 * cw ? (2 * cw - gw) / 2 : 0;
            // A pair is drawn clipped to its two cells, as the view draws it; lines and
            // blocks from the cells' geometry.
            if (cells == 2) p.setClipRect(QRect(cw, 0, 2 * cw, im.height()));
            const QRect box(cw, lh, cells * cw, lh);
            // Box and block glyphs come from DrawCellFigure; any other glyph is drawn as text with
            // its baseline at 2 * lh.
            if (!norva::DrawCellFigure(p, ch.at(0).unicode(), box, box, kWhite)) p.drawText(QPointF(cw + x, 2 * lh), ch);
            p.end();
            return ink(im, im.rect());
        };
        for (int r = 0; r < int(rows.size()); ++r) {
            int col = 2;
            for (const QChar ch : rows[size_t(r)].first) {
                const int cells = rows[size_t(r)].second;
                // The glyph's cells plus one cell each side must hold exactly the ink of the lone
                // drawing: none cut off by the row and none coming in from neighbours.
                EXPECT_EQ(ink(img, Cell(col - 1, r, cells + 2)), alone(ch, cells)) << QString(ch).toStdString();
                // Skips the glyph's cells and the blank after it.
                col += cells + 1;
            }
        }
    }
}

TEST_F(ViewTest, MouseSelectionAndCopy) {
    Bind({"0123456789", "abcdefghij", "ab", "klmnop"});
    Press(CellCenter(1, 0));
    Move(CellCenter(3, 1));
    Release(CellCenter(3, 1));
    EXPECT_EQ(view.SelStart(), (TextPos{1, 0}));
    EXPECT_EQ(view.SelEnd(), (TextPos{3, 1}));
    // The end column is exclusive: ending at column 3 of row 1 copies "abc". Every line ends in CR
    // LF.
    EXPECT_EQ(view.CopyText(false), std::string("123456789\r\nabc\r\n"));

    // A plain click while a selection is made clears it and leaves the caret.
    const TextPos caret = view.Caret();
    Press(CellCenter(7, 3));
    Release(CellCenter(7, 3));
    EXPECT_FALSE(view.SelectionMade());
    EXPECT_EQ(view.Caret(), caret);

    // Dragged upwards, right of a short line: only its CR LF.
    Press(CellCenter(2, 3));
    Move(CellCenter(30, 2));
    Release(CellCenter(30, 2));
    // The ends are swapped to run top down; row 2 is only "ab", so the part right of column 30 is
    // empty and gives just CR LF.
    EXPECT_EQ(view.CopyText(false), std::string("\r\nkl\r\n"));

    // Shift+click on a fresh binding anchors at the caret.
    view.SetColorList(&store);
    // Rebinding puts the caret at (0,0), and Shift+click anchors the selection there.
    Press(CellCenter(4, 1), Qt::ShiftModifier);
    EXPECT_EQ(view.SelStart(), (TextPos{0, 0}));
    EXPECT_EQ(view.CopyText(false), std::string("0123456789\r\nabcd\r\n"));

    view.SetColorList(&store);
    // With no selection, the copy is every line.
    EXPECT_EQ(view.CopyText(false), std::string("0123456789\r\nabcdefghij\r\nab\r\nklmnop\r\n"));
    view.CopyToClipboard();
    const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(mime, nullptr);
    // Plain text gets LF line ends, while the raw Big5 bytes with CR LF go under their own MIME
    // type.
    EXPECT_EQ(mime->text(), QStringLiteral("0123456789\nabcdefghij\nab\nklmnop\n"));
    EXPECT_EQ(mime->data(QStringLiteral("application/x-big5-text")).toStdString(),
              "0123456789\r\nabcdefghij\r\nab\r\nklmnop\r\n");
}

TEST_F(ViewTest, CopyTextTable) {
    // A 300-byte last line shows that a whole-store copy is not cut at the 255-column scroll
    // width.
    const std::string longLast(300, 'z');
    Bind({"\x1b[1;33mab\x1b[m  c", "plain", longLast});
    struct Case {
        const char* name;
        TextPos a, b;  // {-1,-1}: no selection
        bool ansi;
        std::string expect;
    } cases[] = {
        {"everything, last line whole", {-1, -1}, {-1, -1}, false, "ab  c\r\nplain\r\n" + longLast + "\r\n"},
        {"coloured piece", {0, 0}, {2, 0}, true, "\x1b[1;33mab\x1b[m\r\n"},
        {"range ends in the leading default run", {1, 1}, {3, 1}, true, "la\r\n"},
        {"start past the line's end", {9, 0}, {2, 1}, false, "\r\npl\r\n"},
        {"end column 0", {1, 0}, {0, 1}, false, "b  c\r\n\r\n"},
        {"ends reversed", {2, 1}, {1, 0}, false, "b  c\r\npl\r\n"},
        {"end below the last line", {0, 1}, {5, 9}, false, "plain\r\n" + longLast + "\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Rebinding clears the previous case's selection.
        view.SetColorList(&store);
        if (c.a.row >= 0) {
            // Shift+clicks put the ends where the case wants them.
            view.SetColorList(&store);
            Press(CellCenter(c.a.col, c.a.row));
            Release(CellCenter(c.a.col, c.a.row));
            Press(CellCenter(c.b.col, c.b.row), Qt::ShiftModifier);
        }
        EXPECT_EQ(view.CopyText(c.ansi), c.expect);
    }
    TColorStringList empty;
    view.SetColorList(&empty);
    QGuiApplication::clipboard()->setText(QStringLiteral("kept"));
    view.CopyToClipboard();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("kept"));
    // An empty store gives no value at all, and CopyToClipboard leaves the clipboard as it was.
    EXPECT_FALSE(view.CopyText(false).has_value());
}

TEST_F(ViewTest, KeysWheelAndScrollRanges) {
    std::vector<std::string> lines;
    for (int i = 0; i < 100; ++i) lines.push_back("\x1b[32mline " + std::to_string(i));
    Bind(lines);
    view.setFocus();
    const int rows = view.VisibleRows(), half = view.VisibleCols() / 2;
    ASSERT_GT(rows, 2);
    // MaxTop is lines minus visible rows; MaxLeft counts from a fixed width of 255 columns.
    EXPECT_EQ(view.MaxTop(), 100 - rows);
    EXPECT_EQ(view.MaxLeft(), 255 - view.VisibleCols());
    struct Step {
        int key;
        Qt::KeyboardModifiers mods;
        int left, top;
    } steps[] = {
        {Qt::Key_Down, Qt::NoModifier, 0, 1},       {Qt::Key_PageDown, Qt::NoModifier, 0, 1 + rows},
        {Qt::Key_Space, Qt::NoModifier, 0, 1 + 2 * rows}, {Qt::Key_PageUp, Qt::NoModifier, 0, 1 + rows},
        {Qt::Key_Up, Qt::NoModifier, 0, rows},      {Qt::Key_Right, Qt::NoModifier, half, rows},
        {Qt::Key_Left, Qt::NoModifier, 0, rows},    {Qt::Key_Left, Qt::NoModifier, 0, rows},
    };
    // Space pages down like PageDown, Right moves half a view, and Left stops at column 0.
    for (const Step& s : steps) {
        QTest::keyClick(&view, Qt::Key(s.key), s.mods);
        EXPECT_EQ(view.LeftCol(), s.left) << s.key;
        EXPECT_EQ(view.TopLine(), s.top) << s.key;
        EXPECT_EQ(view.verticalScrollBar()->value(), s.top);
    }
    QTest::keyClick(&view, Qt::Key_A, Qt::ControlModifier);
    EXPECT_TRUE(view.SelectionMade());
    QTest::keyClick(&view, Qt::Key_C, Qt::ControlModifier);  // plain, though the lines are coloured
    EXPECT_TRUE(QGuiApplication::clipboard()->text().startsWith(QStringLiteral("line 0\nline 1\n")));

    auto wheel = [&](int dy) {
        // An angle delta of -120 is one notch down and scrolls one line; 0 does nothing; two 60s
        // add up to one notch up.
        QWheelEvent e(QPointF(10, 10), view.viewport()->mapToGlobal(QPointF(10, 10)), QPoint(), QPoint(0, dy),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(view.viewport(), &e);
    };
    const int top = view.TopLine();
    wheel(-120);
    EXPECT_EQ(view.TopLine(), top + 1);
    wheel(0);
    EXPECT_EQ(view.TopLine(), top + 1);
    wheel(60);
    wheel(60);
    EXPECT_EQ(view.TopLine(), top);

    view.ScrollTo(1000, 1000);
    EXPECT_EQ(view.LeftCol() + view.VisibleCols(), 255);  // never past column 255
    EXPECT_EQ(view.TopLine(), 100 - rows);

    // With the view shrunk to almost nothing, both limits stay at 1 or more.
    view.resize(8, 8);
    QCoreApplication::processEvents();
    EXPECT_GE(view.MaxLeft(), 1);
    EXPECT_GE(view.MaxTop(), 1);
    Bind({"one", "two"});
    view.resize(480, 260);
    QCoreApplication::processEvents();
    // MaxTop does not drop below 1 even when both lines fit in the view.
    EXPECT_EQ(view.MaxTop(), 1);
    EXPECT_EQ(view.verticalScrollBar()->maximum(), 1);
}

TEST_F(ViewTest, DoubleClickReportsTheLink) {
    Bind({"go http://x.y ok", "\x1b[31mno link here"});
    QSignalSpy links(&view, &TTextView::clickLink);
    QSignalSpy dbl(&view, &TTextView::doubleClicked);
    QTest::mouseClick(view.viewport(), Qt::LeftButton, Qt::NoModifier, CellCenter(6, 0));
    QTest::mouseDClick(view.viewport(), Qt::LeftButton, Qt::NoModifier, CellCenter(6, 0));
    // A double-click on a link emits clickLink once with the link's bytes, plus doubleClicked, and
    // selects nothing.
    ASSERT_EQ(links.count(), 1);
    EXPECT_EQ(links.at(0).at(0).toByteArray(), QByteArray("http://x.y"));
    EXPECT_EQ(dbl.count(), 1);
    EXPECT_FALSE(view.SelectionMade());
    QTest::mouseDClick(view.viewport(), Qt::LeftButton, Qt::NoModifier, CellCenter(2, 1));
    EXPECT_EQ(links.count(), 1);
}

TEST_F(ViewTest, AutoScrollWhileDraggingOutside) {
    std::vector<std::string> lines(80, "text");
    Bind(lines);
    Press(CellCenter(1, 1));
    // 15 pixels below the viewport, far enough out to start auto-scroll.
    const QPoint below(20, view.viewport()->height() + 15);
    Move(below);
    // The first step happens on the move itself; a timer keeps going while the button is held.
    EXPECT_EQ(view.TopLine(), 1);  // the first step at once
    EXPECT_TRUE(view.SelectionMade());
    QTRY_VERIFY_WITH_TIMEOUT(view.TopLine() >= 4, 10000);
    Release(below);
    const int top = view.TopLine();
    EXPECT_GT(view.SelEnd().row, view.SelStart().row);
    // After the release, 150 ms with no scrolling show that the timer stopped.
    QTest::qWait(150);
    EXPECT_EQ(view.TopLine(), top);  // stopped with the release

    // Left of the view: one column a step until column 0.
    view.ScrollTo(5, 0);
    Press(CellCenter(8, 1));  // clears the selection made
    Release(CellCenter(8, 1));
    Press(CellCenter(8, 1));
    const QPoint left(-10, CellCenter(0, 1).y());
    Move(left);
    // Left of the view, the first column step happens at once and the timer carries on to column
    // 0.
    EXPECT_EQ(view.LeftCol(), 4);
    QTRY_COMPARE_WITH_TIMEOUT(view.LeftCol(), 0, 10000);
    Release(QPoint(0, left.y()));
    EXPECT_EQ(view.SelEnd(), (TextPos{0, 1}));
    EXPECT_EQ(view.SelStart(), (TextPos{4, 1}));  // "text" is 4 bytes: the column stops at its end
}

TEST_F(ViewTest, StoreShrunkBehindTheViewIsSafe) {
    std::vector<std::string> lines(50, "\x1b[1;33mhttp://a.b line");
    Bind(lines);
    view.SelectAll();
    // The store is emptied without rebinding, so the selection and scroll position still point at
    // lines that are gone; painting, copying, clicks, keys and blinking must cope.
    store.Clear();
    (void)Shot();
    EXPECT_FALSE(view.CopyText(true).has_value());
    QTest::mouseDClick(view.viewport(), Qt::LeftButton, Qt::NoModifier, CellCenter(2, 2));
    QTest::keyClick(&view, Qt::Key_PageDown);
    view.BlinkTick();
    // Once the store grows again, copying reads only the lines it has now.
    store.AddLine("one");
    (void)Shot();
    EXPECT_EQ(view.CopyText(false), std::string("one\r\n"));  // read up to the present size
    view.SetColorList(nullptr);
    (void)Shot();
    QTest::keyClick(&view, Qt::Key_C, Qt::ControlModifier);
}

TEST_F(ViewTest, SaveAndLoadFiles) {
    QTemporaryDir dir;
    Bind({"plain  ", "\x1b[1;33mab\x1b[0;44mcd", "x\x1b[31m"});
    const QString path = dir.filePath(QStringLiteral("a.ans"));
    std::string err;
    ASSERT_TRUE(view.SaveAnsiToFile(path, &err)) << err;
    std::string bytes;
    ASSERT_TRUE(norva::ReadWholeFile(path.toStdString(), bytes));
    EXPECT_EQ(bytes, "plain  \r\n\x1b[1;33mab\x1b[0;44;37mcd\x1b[m\r\n\x1b[44;37mx\x1b[m\r\n");

    TTextView other;
    ASSERT_TRUE(other.LoadFromFile(path));
    const TColorStringList* back = other.ColorList();
    ASSERT_EQ(back->Count(), 3);
    for (int i = 0; i < 3; ++i) {
        // Lines and their attributes come back equal to the store's.
        EXPECT_EQ(back->Line(i), i == 0 ? "plain  " : store.Line(i));
        const auto* a = store.GetAttrs(i);
        const auto* b = back->GetAttrs(i);
        ASSERT_EQ(a == nullptr, b == nullptr) << i;
        if (a) {
            EXPECT_EQ(*a, *b) << i;
        }
    }

    EXPECT_FALSE(view.SaveAnsiToFile(dir.filePath(QStringLiteral("no/such/dir/a.ans")), &err));
    EXPECT_FALSE(err.empty());

    // CR LF, LF and a lone CR each end a line; a final line end adds no empty line, and an empty
    // file gives no lines.
    const std::pair<std::string, std::vector<std::string>> ends[] = {
        {"a\r\nb\nc\rd", {"a", "b", "c", "d"}}, {"x\r\n", {"x"}}, {"", {}}, {"\r\n\r\n", {"", ""}}};
    for (const auto& [data, expect] : ends) {
        ASSERT_TRUE(norva::WriteFileAtomic(dir.filePath(QStringLiteral("e.txt")).toStdString(), data));
        ASSERT_TRUE(other.LoadFromFile(dir.filePath(QStringLiteral("e.txt"))));
        EXPECT_EQ(other.GetLines(), expect);
    }

    // A failed load reports once through MessageSink, with this caption and text, and leaves the
    // view empty.
    int messages = 0;
    other.MessageSink = [&](const QString& text, const QString& caption) {
        ++messages;
        EXPECT_EQ(text, QStringLiteral("Can`t load document from file !"));
        EXPECT_EQ(caption, QStringLiteral("Error"));
    };
    EXPECT_FALSE(other.LoadFromFile(dir.filePath(QStringLiteral("missing.txt"))));
    EXPECT_EQ(messages, 1);
    EXPECT_TRUE(other.GetLines().empty());
}

TEST_F(ViewTest, PairsCutByTheEdgesAndAnyBytesPaint) {
    std::vector<std::string> lines = {"\xA4\xA4\xA4\xA4", "\x1b[33m\xA4\xA4\xA4", "\xA4"};
    std::mt19937 rng(3);
    for (int i = 0; i < 40; ++i) {
        std::string l;
        // Random lines of up to 299 arbitrary bytes, including lead bytes with no partner.
        for (int k = int(rng() % 300); k > 0; --k) l += char(rng() % 256);
        lines.push_back(l);
    }
    Bind(lines);
    // Scrolled one column, the first visible cell is the right half of a two-byte pair.
    view.ScrollTo(1, 0);
    const QImage img = Shot();
    // Column 1 is the right half of the first pair: the glyph is drawn there, clipped.
    EXPECT_GT(CountTint(img, Cell(1, 0), kWhite), 2);
    // Non-bold yellow is the half-strength (128,128,0).
    EXPECT_GT(CountTint(img, Cell(1, 1), QColor(128, 128, 0)), 2);
    // Random scrolls, partial repaints and blink ticks; this part passes as long as nothing
    // crashes.
    for (int round = 0; round < 20; ++round) {
        view.ScrollTo(int(rng() % 300), int(rng() % 50));
        const int w = view.viewport()->width(), h = view.viewport()->height();
        view.viewport()->repaint(QRect(int(rng() % w), int(rng() % h), int(rng() % w), int(rng() % h)));
        view.BlinkTick();
    }
}

TEST_F(ViewTest, SetStringsReloadsTheBoundStore) {
    TTextView own;
    // With nothing bound, SetStrings creates a store of its own for the view.
    own.SetStrings({"a", "b"});
    ASSERT_NE(own.ColorList(), nullptr);
    EXPECT_EQ(own.GetLines().size(), 2u);

    TColorStringList external;
    own.SetColorList(&external);
    // With an external store bound, SetStrings reloads that store and keeps it bound.
    own.SetStrings({"x"});
    EXPECT_EQ(external.Count(), 1);
    EXPECT_EQ(own.ColorList(), &external);
    // Locals are destroyed in reverse order, so external goes before own; unbinding here leaves
    // own holding no pointer to it.
    own.SetColorList(nullptr);
}

}  // namespace
