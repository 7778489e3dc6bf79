// Big5 box-drawing and block characters in the terminal and in the colour-text view, at
// three font sizes and a zoomed cell: the lines of neighbouring cells meet (no gap, no
// tick where one cell ends and the next begins), double lines stay two lines, blocks
// stacked in a column leave no gap. Pictures go to $NORVA_SHOT_DIR when set.
#include "shared/boxfigures.h"
#include "shared/colortext.h"
#include "shared/textview.h"
#include "term/tnemulvt.h"

#include <QDir>
#include <QImage>
#include <QTest>

#include <functional>
#include <gtest/gtest.h>
#include <set>

using namespace norva;

namespace {

// A single frame, a double frame, a row of lower half blocks, full blocks in two rows and
// the corner triangles, all Big5 (two cells a character).
const std::vector<std::string> kFrame = {
    "  \xA2\x7A\xA2\x77\xA2\x77\xA2\x7B  \xF9\xDD\xF9\xF9\xF9\xF9\xF9\xDF  \xA2\x65\xA2\x65\xA2\x65\xA2\x69",
    "  \xA2\x78    \xA2\x78  \xF9\xF8    \xF9\xF8  \xA2\xA8\xA2\xA9\xA2\xAA\xA2\x69",
    "  \xA2\x7C\xA2\x77\xA2\x77\xA2\x7D  \xF9\xE3\xF9\xF9\xF9\xF9\xF9\xE5  \xA2\xAB\xA2\xAA\xA2\xA9\xA2\x69",
};

using CellAt = std::function<QRect(int row, int col)>;  // one cell, in image pixels

std::set<int> InkRows(const QImage& img, int x, int y0, int y1) {
    std::set<int> s;
    for (int y = y0; y < y1; ++y)
        if (img.pixel(x, y) != qRgb(0, 0, 0)) s.insert(y);
    return s;
}

std::set<int> InkCols(const QImage& img, int y, int x0, int x1) {
    std::set<int> s;
    for (int x = x0; x < x1; ++x)
        if (img.pixel(x, y) != qRgb(0, 0, 0)) s.insert(x);
    return s;
}

// Checks the frames of kFrame drawn in img; lw is the light line's width. The frames
// begin at column 2, clear of a caret at the first cell.
void CheckFrames(const QImage& img, const CellAt& cellAt, int lw) {
    auto cell = [&](int row, int col) { return cellAt(row, col + 2); };
    const int margin = 3 * lw + 2;  // around a corner's joint
    for (int left : {0, 10}) {      // the single frame, the double frame
        SCOPED_TRACE(left == 0 ? "single frame" : "double frame");
        const std::size_t strokes = left == 0 ? 1 : 2;
        // The top edge: from the middle of the corner's box to the middle of the other
        // corner's, the same rows have ink at every x.
        const QRect tl = cell(0, left).united(cell(0, left + 1)), tr = cell(0, left + 6).united(cell(0, left + 7));
        const QRect bl = cell(2, left).united(cell(2, left + 1));
        const std::set<int> edge = InkRows(img, cell(0, left + 3).left(), tl.top(), tl.bottom() + 1);
        ASSERT_FALSE(edge.empty());
        for (int x = tl.center().x() + margin; x < tr.center().x() - margin; ++x)
            ASSERT_EQ(InkRows(img, x, tl.top(), tl.bottom() + 1), edge) << "x " << x;
        // The line is lw (or a double line two strokes of lw) thick.
        EXPECT_EQ(edge.size(), strokes * static_cast<std::size_t>(lw));
        // The left edge: from the top corner's middle down to the bottom corner's, the same
        // columns have ink on every pixel row, across the rows' borders.
        const std::set<int> side = InkCols(img, cell(1, left).center().y(), tl.left(), tl.right() + 1);
        EXPECT_EQ(side.size(), strokes * static_cast<std::size_t>(lw));
        for (int y = tl.center().y() + margin; y < bl.center().y() - margin; ++y)
            ASSERT_EQ(InkCols(img, y, tl.left(), tl.right() + 1), side) << "y " << y;
        // The corner joins both: its box has ink along the edge towards the next cell and
        // towards the row below, where the neighbours' lines begin.
        for (int y : edge) EXPECT_NE(img.pixel(tl.right(), y), qRgb(0, 0, 0)) << "corner's right arm, y " << y;
        for (int x : side) EXPECT_NE(img.pixel(x, tl.bottom()), qRgb(0, 0, 0)) << "corner's down arm, x " << x;
    }
    // Half blocks side by side: one band of the same rows; full blocks in three rows: no gap.
    const QRect b0 = cell(0, 20), b5 = cell(0, 25);
    const std::set<int> half = InkRows(img, b0.left(), b0.top(), b0.bottom() + 1);
    ASSERT_FALSE(half.empty());
    for (int x = b0.left(); x <= b5.right(); ++x) ASSERT_EQ(InkRows(img, x, b0.top(), b0.bottom() + 1), half) << x;
    EXPECT_EQ(*half.rbegin(), b0.bottom());
    const int x = cell(0, 26).left() + 1;
    for (int y = cell(0, 26).top(); y <= cell(2, 26).bottom(); ++y)
        ASSERT_NE(img.pixel(x, y), qRgb(0, 0, 0)) << "full blocks, y " << y;
    // Triangles: the lower right and lower left ones meet at the bottom edge whole.
    for (int xx = cell(1, 20).left(); xx <= cell(1, 23).right(); ++xx)
        ASSERT_NE(img.pixel(xx, cell(1, 20).bottom()), qRgb(0, 0, 0)) << "triangles' base, x " << xx;
}

void Save(const QImage& img, const QString& name) {
    if (const QByteArray dir = qgetenv("NORVA_SHOT_DIR"); !dir.isEmpty()) img.save(QDir(dir).filePath(name));
}

TEST(CellFigures, BoardFramesJoinInTheTerminalAtEverySize) {
    struct Size { int points; float charZoom; } sizes[] = {{12, 1.0f}, {24, 1.0f}, {36, 1.0f}, {20, 1.5f}};
    for (const Size& s : sizes) {
        SCOPED_TRACE(s.points);
        SCOPED_TRACE(s.charZoom);
        TTnEmulVT vt;
        vt.SetFont(QString::fromUtf8("細明體"), s.points);
        vt.SetCharZoom(s.charZoom);
        vt.SetRows(4);
        vt.SetCols(32);
        vt.resize(vt.sizeHint());
        vt.Screen.ClearAll();
        for (std::size_t r = 0; r < kFrame.size(); ++r) {
            vt.Screen.MoveCursor(0, static_cast<int>(r));
            vt.WriteBytes(kFrame[r]);
        }
        vt.UpdateScreen();
        const QImage img = vt.RenderToImage();
        Save(img, QStringLiteral("frame-term-%1pt-%2.png").arg(s.points).arg(s.charZoom));
        const int il = vt.InternalLeading();
        CheckFrames(img, [&](int row, int col) {
            const TRect r = vt.Geo().CellRect(row, col);
            return QRect(QPoint(r.Left, r.Top + il), QPoint(r.Right - 1, r.Bottom - 1 + il));
        }, FigureLineWeight(vt.GetRowHeight(0)));
    }
}

TEST(CellFigures, BoardFramesJoinInTheColourTextView) {
    for (int points : {12, 24, 36}) {
        SCOPED_TRACE(points);
        TTextView view;
        QFont f(QString::fromUtf8("細明體"));
        f.setPointSize(points);
        view.setFont(f);
        view.SetColor(0);
        view.SetFontColor(0xFFFFFF);
        view.resize(view.CharWidth() * 34 + 8, view.LineHeight() * 5 + 8);
        TColorStringList store;
        store.LoadFromStrings(kFrame);
        view.SetColorList(&store);
        view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
        const QImage img = view.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
        Save(img, QStringLiteral("frame-view-%1pt.png").arg(points));
        const int cw = view.CharWidth(), lh = view.LineHeight();
        const QPoint o = view.TextOrigin();
        CheckFrames(img, [&](int row, int col) { return QRect(o.x() + col * cw, o.y() + row * lh, cw, lh); },
                    FigureLineWeight(lh));
    }
}

// The figures themselves, for every character of the blocks: nothing outside the box,
// and lines that end on the edges where the arms point.
TEST(CellFigures, ArmsReachTheEdgesTheyPointTo) {
    struct Case { char32_t c; bool up, down, left, right; } cases[] = {
        {U'─', false, false, true, true}, {U'│', true, true, false, false}, {U'┌', false, true, false, true},
        {U'┘', true, false, true, false}, {U'┼', true, true, true, true}, {U'╬', true, true, true, true},
        {U'╔', false, true, false, true}, {U'╡', true, true, true, false}, {U'╭', false, true, false, true},
    };
    for (int h : {16, 22, 44, 66}) {
        const int w = h;  // a pair's box is about square
        for (const Case& c : cases) {
            SCOPED_TRACE(static_cast<int>(c.c));
            SCOPED_TRACE(h);
            const std::vector<QRect> rects = CellFigureRects(c.c, w, h);
            ASSERT_FALSE(rects.empty());
            bool top = false, bottom = false, left = false, right = false;
            for (const QRect& r : rects) {
                EXPECT_TRUE(QRect(0, 0, w, h).contains(r));
                top = top || r.top() == 0;
                bottom = bottom || r.bottom() == h - 1;
                left = left || r.left() == 0;
                right = right || r.right() == w - 1;
            }
            EXPECT_EQ(top, c.up);
            EXPECT_EQ(bottom, c.down);
            EXPECT_EQ(left, c.left);
            EXPECT_EQ(right, c.right);
        }
    }
    EXPECT_TRUE(CellFigureRects(U'中', 16, 16).empty());
}

}  // namespace
