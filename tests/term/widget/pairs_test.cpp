// A pair of hanzi in the terminal and in the colour-text view, for the faces the programs
// start with: same cell width, each character's glyph inside its own two cells, placed on
// the same pixels relative to its cells in both views.
#include "shared/colortext.h"
#include "shared/textview.h"
#include "term/emulvt.h"

#include <QImage>
#include <QTest>
#include <gtest/gtest.h>

using namespace norva;

namespace {

// The ink (pixels other than the background) inside rect, cut to its bounding box; the
// box's left edge is reported relative to rect's.
struct Ink {
    QImage mask;   // 1 bit per pixel as 0/255 bytes
    int left = -1; // -1: no ink
    bool operator==(const Ink&) const = default;
};

Ink InkIn(const QImage& img, const QRect& rect, QRgb background) {
    int x0 = rect.right() + 1, x1 = rect.left() - 1, y0 = rect.bottom() + 1, y1 = rect.top() - 1;
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x)
            if (img.pixel(x, y) != background) {
                x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
            }
    Ink ink;
    if (x1 < x0) return ink;
    ink.left = x0 - rect.left();
    ink.mask = QImage(x1 - x0 + 1, y1 - y0 + 1, QImage::Format_Grayscale8);
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) ink.mask.setPixel(x - x0, y - y0, img.pixel(x, y) != background ? 255 : 0);
    return ink;
}

TEST(PairCells, HanziFillTheirTwoCellsInTheTerminalAndTheView) {
    const std::string text = "\xa4\xa4\xa4\xe5";   // 中文
    for (const char* face : {"細明體", "Fixedsys"}) {   // the viewer's and the reader's faces
        SCOPED_TRACE(face);
        TEmulVT vt;
        vt.SetFont(QString::fromUtf8(face), 12);
        vt.SetRows(4);
        vt.SetCols(20);
        vt.resize(vt.sizeHint());
        vt.Screen.ClearAll();
        for (char c : text) vt.WriteByte(static_cast<std::uint8_t>(c));
        vt.UpdateScreen();
        vt.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&vt));
        const QImage term = vt.grab().toImage().convertToFormat(QImage::Format_RGB32);

        TTextView view;
        QFont f(QString::fromUtf8(face));
        f.setPointSize(12);
        view.setFont(f);
        view.SetColor(0);
        view.SetFontColor(0xFFFFFF);
        view.resize(300, 120);
        TColorStringList store;
        store.LoadFromStrings({text});
        view.SetColorList(&store);
        view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
        const QImage shot = view.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);

        // The same cell measure: each pair is exactly two cells of the view.
        ASSERT_EQ(view.CharWidth(), vt.CharWidth());
        const int cw = view.CharWidth();
        for (int ch = 0; ch < 2; ++ch) {
            SCOPED_TRACE(ch);
            const TRect t0 = vt.Geo().CellRect(0, 2 * ch), t1 = vt.Geo().CellRect(0, 2 * ch + 1);
            // The pair's columns, the whole height of the picture (only its glyph is there).
            const QRect termPair(t0.Left, 0, t1.Right - t0.Left, term.height());
            const QRect viewPair(view.TextOrigin().x() + 2 * ch * cw, 0, 2 * cw, shot.height());
            const Ink a = InkIn(term, termPair, term.pixel(termPair.left(), termPair.top()));
            const Ink b = InkIn(shot, viewPair, qRgb(0, 0, 0));
            ASSERT_GE(b.left, 0) << "no glyph drawn in the view";
            // The glyph covers both of its cells (no gap between characters) ...
            EXPECT_LT(b.left, cw / 2);
            EXPECT_GT(b.left + b.mask.width(), cw + cw / 2);
            // ... on the very pixels the terminal gives it.
            EXPECT_EQ(a.left, b.left);
            EXPECT_EQ(a.mask.size(), b.mask.size());
            EXPECT_TRUE(a.mask == b.mask) << "the glyph's pixels differ between the views";
        }
    }
}

}  // namespace
