// Figures drawn the cheap way (shades from cached images, blocks without hidden fills): pixel for pixel the per-span figure.
#include "term/emulvt.h"
#include "term/shadetiles.h"

#include <QImage>
#include <QPainter>
#include <set>
#include <gtest/gtest.h>

using namespace norva;

namespace {

QColor ToColor(TRgb c) { return QColor((c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF); }
QRect ToRect(const TRect& r) { return QRect(QPoint(r.Left, r.Top), QPoint(r.Right - 1, r.Bottom - 1)); }

// A shade one rectangle per dot, as the spans describe it.
void PerDot(QPainter& p, std::uint8_t code, const TRect& r, TRgb pen, TRgb bg) {
    p.fillRect(ToRect(r), ToColor(bg));
    std::vector<TGlyphSpan> spans;
    LineGlyphSpans(code, r, spans);
    for (const TGlyphSpan& s : spans) p.fillRect(ToRect(s.Rect), ToColor(pen));
}

// The first differing pixel, or "" when the images are equal.
std::string FirstDifference(const QImage& a, const QImage& b) {
    if (a.size() != b.size()) return "size differs";
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y))
                return "(" + std::to_string(x) + "," + std::to_string(y) + ") " + std::to_string(a.pixel(x, y)) +
                       " vs " + std::to_string(b.pixel(x, y));
    return "";
}

// A whole terminal of figures (the shades among them) in many colours, rows and both
// sizes, rendered by the control against the same plan replayed one rectangle per span.
TEST(ShadingPaint, ControlMatchesPerSpanFigures) {
    struct Size { int charWidth, lineHeight; } sizes[] = {{8, 16}, {11, 17}};
    for (const Size& sz : sizes) {
        TEmulVT vt;
        vt.SetRows(16);
        vt.SetCols(24);
        vt.SetCharWidth(sz.charWidth);
        vt.SetLineHeight(sz.lineHeight);
        vt.resize(vt.sizeHint());
        vt.Screen.ClearAll();
        // Every code 176..223 in eight colourings: plain, bright, reverse (pen and brush
        // differ) and blinking, on every row phase.
        for (int row = 0; row < 16; ++row) {
            std::string s = "\x1b[" + std::to_string(row + 1) + ";1H";
            for (int col = 0; col < 24; ++col) {
                const int k = (row / 2) % 8, fg = (row + col) % 8, bg = (row * 3 + col + 1) % 8;
                s += "\x1b[0;" + std::string(k == 2 ? "7;" : k == 5 ? "1;" : k == 6 ? "5;" : "") +
                     std::to_string(30 + fg) + ";" + std::to_string(40 + bg) + "m\x1b(0";
                s += static_cast<char>(176 + (row * 24 + col) % 48);
                s += "\x1b(B";
            }
            vt.Screen.FeedString(s + "\x1b[0m");
        }
        vt.Screen.ResetDirty();
        for (bool blink : {false, true}) {
            vt.Blink(blink ? TCustomEmulVT::TBlink::Hidden : TCustomEmulVT::TBlink::Shown);
            const QImage got = vt.RenderToImage();
            QImage want(vt.size(), QImage::Format_RGB32);
            want.fill(Qt::magenta);
            std::vector<TPaintOp> ops;
            BuildPaintPlan(vt.PaintParams(), TRect{0, 0, vt.width(), vt.height()}, ops);
            int figures = 0;
            std::set<int> codes;
            {
                QPainter p(&want);
                for (const TPaintOp& op : ops) {
                    if (op.Kind == TPaintOpKind::LineGlyph) {
                        p.fillRect(ToRect(op.Rect), ToColor(op.Bg));
                        std::vector<TGlyphSpan> spans;
                        LineGlyphSpans(op.Code, op.Rect, spans);
                        for (const TGlyphSpan& s : spans) p.fillRect(ToRect(s.Rect), ToColor(s.Pen ? op.Pen : op.Brush));
                        ++figures;
                        codes.insert(op.Code);
                    } else {
                        ASSERT_TRUE(op.Kind == TPaintOpKind::Fill || (op.Kind == TPaintOpKind::Glyph && op.Bytes[0] == ' '))
                            << int(op.Kind) << " " << int(op.Bytes[0]) << " at " << op.Rect.Left << "," << op.Rect.Top;
                        p.fillRect(ToRect(op.Rect), ToColor(op.Bg));
                    }
                }
            }
            EXPECT_EQ(figures, 16 * 24);
            EXPECT_EQ(codes.size(), 48u);
            EXPECT_EQ(FirstDifference(got, want), "") << sz.charWidth << "x" << sz.lineHeight << " blink " << blink;
            // The widget's own paint event draws the same.
            const QImage grabbed = vt.grab().toImage().convertToFormat(QImage::Format_RGB32);
            EXPECT_EQ(FirstDifference(grabbed, want), "") << sz.charWidth << "x" << sz.lineHeight << " grabbed";
        }
        vt.Blink(TCustomEmulVT::TBlink::Shown);
    }
}

// Single cells at every row phase, under a clip, and the cells the images cannot serve.
TEST(ShadingPaint, TilesAtEveryPhaseAndClip) {
    TShadeTiles tiles;
    for (std::uint8_t code : {176, 177, 178}) {
        for (int top = 0; top < 6; ++top) {
            const TRect cell{5, 3 + top, 5 + 9, 3 + top + 19};
            for (bool clipped : {false, true}) {
                QImage a(32, 32, QImage::Format_RGB32), b(32, 32, QImage::Format_RGB32);
                a.fill(Qt::magenta);
                b.fill(Qt::magenta);
                QPainter pa(&a), pb(&b);
                if (clipped) {
                    pa.setClipRect(QRect(7, 9, 4, 5));
                    pb.setClipRect(QRect(7, 9, 4, 5));
                }
                ASSERT_TRUE(tiles.Draw(pa, code, cell, 0xFFFF00, 0x000080));
                PerDot(pb, code, cell, 0xFFFF00, 0x000080);
                pa.end();
                pb.end();
                EXPECT_EQ(FirstDifference(a, b), "") << int(code) << " top " << cell.Top << " clip " << clipped;
            }
        }
    }
    // One image per code, size, phase and colours: the loop above made 3 + 2 + 3 phases.
    EXPECT_EQ(tiles.Size(), 8);
    QImage img(8, 8, QImage::Format_RGB32);
    QPainter p(&img);
    EXPECT_FALSE(tiles.Draw(p, 179, TRect{0, 0, 8, 8}, 0xFFFFFF, 0));   // a box figure
    EXPECT_FALSE(tiles.Draw(p, 176, TRect{0, -2, 8, 8}, 0xFFFFFF, 0));  // reaches above the top
    EXPECT_FALSE(tiles.Draw(p, 176, TRect{0, 0, 0, 8}, 0xFFFFFF, 0));   // empty
    p.translate(2, 1);
    EXPECT_TRUE(tiles.Draw(p, 176, TRect{0, 0, 4, 4}, 0xFFFFFF, 0));
    p.scale(1.25, 1.25);
    EXPECT_FALSE(tiles.Draw(p, 176, TRect{0, 0, 4, 4}, 0xFFFFFF, 0));  // a scaling painter
}

}  // namespace
