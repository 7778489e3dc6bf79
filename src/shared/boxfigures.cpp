// Shared views: box-drawing, block and corner-triangle characters drawn from the cell's geometry.
#include "shared/boxfigures.h"

#include <QHash>
#include <QPainter>

#include <algorithm>
#include <cstdint>

namespace norva {
namespace {

// U+2500..U+257F: the arms up, down, left, right in two bits each (bits 0-1 up, 2-3 down,
// 4-5 left, 6-7 right): 0 none, 1 light, 2 heavy, 3 double. Dashed lines are solid,
// arcs are corners; the diagonals U+2571..U+2573 are drawn apart (0 here).
constexpr std::uint8_t kArms[128] = {
    0x50, 0xA0, 0x05, 0x0A, 0x50, 0xA0, 0x05, 0x0A, 0x50, 0xA0, 0x05, 0x0A, 0x44, 0x84, 0x48, 0x88,
    0x14, 0x24, 0x18, 0x28, 0x41, 0x81, 0x42, 0x82, 0x11, 0x21, 0x12, 0x22, 0x45, 0x85, 0x46, 0x49,
    0x4A, 0x86, 0x89, 0x8A, 0x15, 0x25, 0x16, 0x19, 0x1A, 0x26, 0x29, 0x2A, 0x54, 0x64, 0x94, 0xA4,
    0x58, 0x68, 0x98, 0xA8, 0x51, 0x61, 0x91, 0xA1, 0x52, 0x62, 0x92, 0xA2, 0x55, 0x65, 0x95, 0xA5,
    0x56, 0x59, 0x5A, 0x66, 0x96, 0x69, 0x99, 0xA6, 0xA9, 0x6A, 0x9A, 0xAA, 0x50, 0xA0, 0x05, 0x0A,
    0xF0, 0x0F, 0xC4, 0x4C, 0xCC, 0x34, 0x1C, 0x3C, 0xC1, 0x43, 0xC3, 0x31, 0x13, 0x33, 0xC5, 0x4F,
    0xCF, 0x35, 0x1F, 0x3F, 0xF4, 0x5C, 0xFC, 0xF1, 0x53, 0xF3, 0xF5, 0x5F, 0xFF, 0x44, 0x14, 0x11,
    0x41, 0x00, 0x00, 0x00, 0x10, 0x01, 0x40, 0x04, 0x20, 0x02, 0x80, 0x08, 0x90, 0x09, 0x60, 0x06,
};

enum TArm { kNone = 0, kLight = 1, kHeavy = 2, kDouble = 3 };

// A w x h grid of pixels, set or clear.
struct Mask {
    int w, h;
    std::vector<std::uint8_t> px;
    Mask(int w_, int h_) : w(w_), h(h_), px(static_cast<std::size_t>(w_) * static_cast<std::size_t>(h_), 0) {}
    void Set(int x0, int y0, int x1, int y1, std::uint8_t v = 1) {
        x0 = std::max(x0, 0), y0 = std::max(y0, 0), x1 = std::min(x1, w), y1 = std::min(y1, h);
        for (int y = y0; y < y1; ++y)
            std::fill_n(px.begin() + static_cast<std::ptrdiff_t>(y) * w + x0, std::max(0, x1 - x0), v);
    }
    void Clear(int x0, int y0, int x1, int y1) { Set(x0, y0, x1, y1, 0); }
    // Rows with the same runs become one rectangle per run.
    std::vector<QRect> Rects() const {
        std::vector<QRect> out;
        std::vector<std::pair<int, int>> runs, prev;
        int from = 0;
        auto flush = [&](int upTo) {
            for (auto [a, b] : prev) out.emplace_back(a, from, b - a, upTo - from);
        };
        for (int y = 0; y < h; ++y) {
            runs.clear();
            const std::uint8_t* row = px.data() + static_cast<std::ptrdiff_t>(y) * w;
            for (int x = 0; x < w;) {
                if (!row[x]) {
                    ++x;
                    continue;
                }
                int e = x;
                while (e < w && row[e]) ++e;
                runs.emplace_back(x, e);
                x = e;
            }
            if (runs != prev) {
                flush(y);
                prev = runs;
                from = y;
            }
        }
        flush(h);
        return out;
    }
};

int Eighths(int n, int size) { return (size * n + 4) / 8; }

void BoxLines(Mask& m, std::uint8_t arms, int lw) {
    const TArm up = TArm(arms & 3), down = TArm((arms >> 2) & 3), left = TArm((arms >> 4) & 3),
               right = TArm((arms >> 6) & 3);
    // A light line's first pixel column and row; a heavy line is twice as wide about the
    // same middle; a double line is two light lines with a light line's width between.
    const int sx = m.w / 2 - lw / 2, sy = m.h / 2 - lw / 2;
    auto span = [lw](TArm a, int s) -> std::pair<int, int> {
        switch (a) {
        case kHeavy: return {s - (lw + 1) / 2, s + lw + lw / 2};
        case kDouble: return {s - lw, s + 2 * lw};
        default: return {s, s + lw};
        }
    };
    // The middle the arms run to: what the crossing lines cover, a light line's when none.
    auto cover = [&](TArm a, TArm b, int s) {
        std::pair<int, int> r{s, s + lw};
        for (TArm k : {a, b})
            if (k != kNone) {
                auto e = span(k, s);
                r = {std::min(r.first, e.first), std::max(r.second, e.second)};
            }
        return r;
    };
    const auto [xa, xb] = cover(up, down, sx);
    const auto [ya, yb] = cover(left, right, sy);
    auto draw = [&](bool doubles) {
        auto arm = [&](TArm a, bool vertical, int from, int to) {
            if (a == kNone || (a == kDouble) != doubles) return;
            const auto [s0, s1] = span(a, vertical ? sx : sy);
            if (vertical) m.Set(s0, from, s1, to);
            else m.Set(from, s0, to, s1);
        };
        arm(up, true, 0, yb);
        arm(down, true, ya, m.h);
        arm(left, false, 0, xb);
        arm(right, false, xa, m.w);
    };
    // Double lines first, their gaps cut from the edge into the middle (so two double
    // lines meeting leave an inner and an outer corner), then the single lines, which
    // cross a double line's gap whole.
    draw(true);
    if (up == kDouble) m.Clear(sx, 0, sx + lw, sy + lw);
    if (down == kDouble) m.Clear(sx, sy, sx + lw, m.h);
    if (left == kDouble) m.Clear(0, sy, sx + lw, sy + lw);
    if (right == kDouble) m.Clear(sx, sy, m.w, sy + lw);
    draw(false);
}

// A line from the top-right corner to the bottom-left one (mirrored: top-left to
// bottom-right), at least lw wide on every pixel row.
void Diagonal(Mask& m, bool mirrored, int lw) {
    for (int y = 0; y < m.h; ++y) {
        int a = m.w * (m.h - 1 - y) / m.h, b = (m.w * (m.h - y) + m.h - 1) / m.h;
        b = std::max(b, a + lw);
        if (mirrored) std::tie(a, b) = std::pair(m.w - b, m.w - a);
        m.Set(a, y, b, y + 1);
    }
}

// The corner triangles: the half of the cell below or above its diagonal.
void Triangle(Mask& m, char32_t c) {
    for (int y = 0; y < m.h; ++y) {
        const int lower = (m.w * (y + 1) + m.h / 2) / m.h;  // filled width, growing downwards
        const int upper = m.w - (m.w * y + m.h / 2) / m.h;  // shrinking downwards
        switch (c) {
        case U'\u25E2': m.Set(m.w - lower, y, m.w, y + 1); break;  // lower right
        case U'\u25E3': m.Set(0, y, lower, y + 1); break;          // lower left
        case U'\u25E4': m.Set(0, y, upper, y + 1); break;          // upper left
        case U'\u25E5': m.Set(m.w - upper, y, m.w, y + 1); break;  // upper right
        default: break;
        }
    }
}

void Block(Mask& m, char32_t c) {
    const int w = m.w, h = m.h, cx = w / 2, cy = h / 2;
    if (c == 0x2580) return m.Set(0, 0, w, cy);
    if (c >= 0x2581 && c <= 0x2588) return m.Set(0, h - Eighths(int(c - 0x2580), h), w, h);
    if (c >= 0x2589 && c <= 0x258F) return m.Set(0, 0, Eighths(int(0x2590 - c), w), h);
    if (c == 0x2590) return m.Set(cx, 0, w, h);
    if (c >= 0x2591 && c <= 0x2593) {
        // Shades: a quarter, a half and three quarters of the pixels, in a fixed grid.
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const bool on = c == 0x2591 ? (x % 2 == 0 && y % 2 == 0)
                               : c == 0x2592 ? ((x + y) % 2 == 0)
                                             : !(x % 2 == 1 && y % 2 == 1);
                if (on) m.Set(x, y, x + 1, y + 1);
            }
        return;
    }
    if (c == 0x2594) return m.Set(0, 0, w, std::max(1, Eighths(1, h)));
    if (c == 0x2595) return m.Set(w - std::max(1, Eighths(1, w)), 0, w, h);
    // Quadrants U+2596..U+259F: upper left, upper right, lower left, lower right.
    static constexpr std::uint8_t kQuad[10] = {0b0100, 0b1000, 0b0001, 0b1101, 0b1001,
                                               0b0111, 0b1011, 0b0010, 0b0110, 0b1110};
    if (c >= 0x2596 && c <= 0x259F) {
        const std::uint8_t q = kQuad[c - 0x2596];
        if (q & 1) m.Set(0, 0, cx, cy);
        if (q & 2) m.Set(cx, 0, w, cy);
        if (q & 4) m.Set(0, cy, cx, h);
        if (q & 8) m.Set(cx, cy, w, h);
    }
}

}  // namespace

bool IsCellFigure(char32_t c) { return (c >= 0x2500 && c <= 0x259F) || (c >= 0x25E2 && c <= 0x25E5); }

int FigureLineWeight(int h) { return std::max(1, (h + 11) / 22); }

std::vector<QRect> CellFigureRects(char32_t c, int w, int h) {
    if (!IsCellFigure(c) || w <= 0 || h <= 0) return {};
    Mask m(w, h);
    const int lw = FigureLineWeight(h);
    if (c >= 0x2571 && c <= 0x2573) {
        if (c != 0x2572) Diagonal(m, false, lw);
        if (c != 0x2571) Diagonal(m, true, lw);
    } else if (c < 0x2580) {
        BoxLines(m, kArms[c - 0x2500], lw);
    } else if (c <= 0x259F) {
        Block(m, c);
    } else {
        Triangle(m, c);
    }
    return m.Rects();
}

bool DrawCellFigure(QPainter& p, char32_t c, const QRect& box, const QRect& clip, const QColor& ink) {
    if (!IsCellFigure(c)) return false;
    if (box.isEmpty()) return true;
    constexpr int kMaxSide = 4095;
    constexpr qsizetype kMaxFigures = 2048;
    static QHash<quint64, std::vector<QRect>> cache;
    const int w = std::min(box.width(), kMaxSide), h = std::min(box.height(), kMaxSide);
    const quint64 key = quint64(c) << 24 | quint64(w) << 12 | quint64(h);
    auto it = cache.find(key);
    if (it == cache.end()) {
        if (cache.size() >= kMaxFigures) cache.clear();
        it = cache.insert(key, CellFigureRects(c, w, h));
    }
    const QRect limit = clip & box;
    for (const QRect& r : *it) {
        const QRect at = r.translated(box.topLeft()) & limit;
        if (!at.isEmpty()) p.fillRect(at, ink);
    }
    return true;
}

}  // namespace norva
