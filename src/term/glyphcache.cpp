// Terminal control widget: the laid-out glyphs of single characters in the terminal font, cached.
#include "term/glyphcache.h"

#include <QTextLayout>

#include <algorithm>

namespace norva {

void TGlyphCache::SetFont(const QFont& font, int ascent) {
    font_ = font;
    raw_ = QRawFont::fromFont(font_);
    metrics_ = QFontMetricsF(font_);
    ascent_ = ascent;
    glyphs_.clear();
}

TGlyphCache::Glyph TGlyphCache::Layout(char32_t c) const {
    Glyph g;
    QTextLayout layout(QString::fromUcs4(&c, 1), font_);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    layout.endLayout();
    if (!line.isValid()) return g;
    g.Advance = line.naturalTextWidth();
    // Every glyph on the terminal font's baseline, whatever font serves it.
    for (QGlyphRun run : layout.glyphRuns()) {
        QList<QPointF> pos = run.positions();
        for (QPointF& pt : pos) pt.setY(pt.y() - line.ascent() + ascent_);
        run.setPositions(pos);
        g.Runs.push_back(run);
    }
    return g;
}

TGlyphCache::Glyph TGlyphCache::Direct(char32_t c) const {
    Glyph g;
    // Characters outside the basic plane, and surrogates, are left to the layout.
    if (!raw_.isValid() || c > 0xFFFF || (c >= 0xD800 && c <= 0xDFFF)) return g;
    const QChar ch(static_cast<char16_t>(c));
    // Marks, format and control characters and spaces are shaped by the layout's own rules.
    switch (ch.category()) {
    case QChar::Mark_NonSpacing: case QChar::Mark_SpacingCombining: case QChar::Mark_Enclosing:
    case QChar::Separator_Space: case QChar::Separator_Line: case QChar::Separator_Paragraph:
    case QChar::Other_Control: case QChar::Other_Format: case QChar::Other_Surrogate:
    case QChar::Other_PrivateUse: case QChar::Other_NotAssigned: return g;
    default: break;
    }
    quint32 index = 0;
    int count = 1;
    if (!raw_.glyphIndexesForChars(&ch, 1, &index, &count) || count != 1 || index == 0) return g;
    QPointF advance;
    if (!raw_.advancesForGlyphIndexes(&index, &advance, 1)) return g;
    g.Advance = advance.x() + std::max<qreal>(0, -metrics_.rightBearing(ch));
    QGlyphRun run;
    run.setRawFont(raw_);
    run.setGlyphIndexes({index});
    run.setPositions({QPointF(0, ascent_)});
    g.Runs.push_back(run);
    return g;
}

const TGlyphCache::Glyph& TGlyphCache::Get(char32_t c) {
    auto it = glyphs_.find(c);
    if (it == glyphs_.end()) {
        if (glyphs_.size() > 16384) glyphs_.clear();
        Glyph g = Direct(c);
        if (g.Runs.isEmpty()) g = Layout(c);
        it = glyphs_.insert(c, g);
    }
    return *it;
}

}  // namespace norva
