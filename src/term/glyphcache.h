// Terminal control widget: the laid-out glyphs of single characters in the terminal font, cached.
//
// A character the font itself has is looked up straight in it (a table read); one it
// lacks goes through text layout, which picks the fallback font, and only then costs a
// full layout. Both give the same glyph runs: glyphs at x 0 on the terminal font's
// baseline, and the advance a one-character line would have (its natural width,
// including a glyph's overhang past its advance).
#pragma once

#include <QFont>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QHash>
#include <QList>
#include <QRawFont>

namespace norva {

class TGlyphCache {
public:
    struct Glyph {
        QList<QGlyphRun> Runs;
        qreal Advance = 0;
    };

    // Takes the font (and its ascent, the baseline every glyph is placed on); empties the cache.
    void SetFont(const QFont& font, int ascent);
    // The glyphs of c, from the cache or made once.
    const Glyph& Get(char32_t c);
    // The same through text layout alone, never cached (the reference the fast path matches).
    Glyph Layout(char32_t c) const;
    // The same from the font's own table; nullopt-like empty Runs when the font lacks c.
    Glyph Direct(char32_t c) const;
    void Clear() { glyphs_.clear(); }
    qsizetype Size() const { return glyphs_.size(); }

private:
    QFont font_;
    QRawFont raw_;
    QFontMetricsF metrics_{QFont()};
    int ascent_ = 12;
    QHash<char32_t, Glyph> glyphs_;
};

}  // namespace norva
