// Terminal control widget: dotted shading figures (codes 176..178) drawn from cached cell images.
#include "term/shadetiles.h"

#include <QPainter>

#include <cmath>
#include <vector>

namespace norva {
namespace {

constexpr qsizetype kMaxTiles = 1024;
constexpr int kMaxSide = 1023;

int Period(std::uint8_t code) { return code == 177 ? 2 : 3; }

QRgb Opaque(TRgb c) { return 0xFF000000u | (c & 0xFFFFFFu); }

}  // namespace

QImage TShadeTiles::Tile(std::uint8_t code, const TRect& r, TRgb pen, TRgb bg) {
    const int w = r.Width(), h = r.Height();
    if (!IsShade(code) || r.Top < 0 || w <= 0 || h <= 0 || w > kMaxSide || h > kMaxSide) return {};
    const int phase = r.Top % Period(code);
    const std::pair<quint64, quint32> key{(quint64(pen & 0xFFFFFFu) << 24) | (bg & 0xFFFFFFu),
                                          quint32(code - 176) | quint32(phase) << 2 | quint32(w) << 4 |
                                              quint32(h) << 14};
    if (auto it = tiles_.constFind(key); it != tiles_.constEnd()) return *it;

    // The figure over the same rows modulo the period, shifted to the image's origin.
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(Opaque(bg));
    std::vector<TGlyphSpan> spans;
    LineGlyphSpans(code, TRect{0, phase, w, phase + h}, spans);
    const QRgb c = Opaque(pen);
    for (const TGlyphSpan& s : spans) {
        if (!s.Pen) continue;  // shading has dots only
        for (int y = s.Rect.Top; y < s.Rect.Bottom; ++y) {
            QRgb* line = reinterpret_cast<QRgb*>(img.scanLine(y - phase));
            for (int x = s.Rect.Left; x < s.Rect.Right; ++x) line[x] = c;
        }
    }
    if (tiles_.size() >= kMaxTiles) tiles_.clear();
    tiles_.insert(key, img);
    return img;
}

bool TShadeTiles::Draw(QPainter& p, std::uint8_t code, const TRect& r, TRgb pen, TRgb bg) {
    // A scaled painter (a high-density screen) rounds rectangle edges its own way: leave
    // that to the per-dot drawing.
    const QTransform t = p.deviceTransform();
    if (t.type() > QTransform::TxTranslate || t.dx() != std::floor(t.dx()) || t.dy() != std::floor(t.dy()))
        return false;
    const QImage tile = Tile(code, r, pen, bg);
    if (tile.isNull()) return false;
    p.drawImage(r.Left, r.Top, tile);
    return true;
}

}  // namespace norva
