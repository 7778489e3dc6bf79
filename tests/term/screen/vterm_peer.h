// Terminal core tests: libvterm, an independent terminal, as a peer fed the same bytes, and
// one cell of either side as both can say it. Built only where libvterm is installed.
#pragma once

#ifdef NORVA_HAVE_VTERM

#include <vterm.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "term/screen/screen.h"

namespace norva::test {

// libvterm in eight-bit mode: every byte of 0xA0 and above is stored as its low seven
// bits, one cell each, as the screen stores the bytes of a Big5 pair.
struct Vterm {
    VTerm* vt;
    VTermScreen* screen;
    Vterm(int rows, int cols) : vt(vterm_new(rows, cols)) {
        vterm_set_utf8(vt, 0);
        screen = vterm_obtain_screen(vt);
        vterm_screen_reset(screen, 1);
    }
    ~Vterm() { vterm_free(vt); }
    Vterm(const Vterm&) = delete;
    Vterm& operator=(const Vterm&) = delete;
    void Feed(std::string_view bytes) { vterm_input_write(vt, bytes.data(), bytes.size()); }
    VTermPos Cursor() const {
        VTermPos p;
        vterm_state_get_cursorpos(vterm_obtain_state(vt), &p);
        return p;
    }
};

inline int ColourIndex(const VTermColor& c, int dflt) {
    if (VTERM_COLOR_IS_DEFAULT_FG(&c) || VTERM_COLOR_IS_DEFAULT_BG(&c)) return dflt;
    return VTERM_COLOR_IS_INDEXED(&c) ? c.indexed.idx : -1;
}

// A cell as both sides can say it: the text byte (seven bits from 0xA0 up), the colours
// as indexes 0..7 with bold apart, and the flags.
struct CellView {
    int ch = ' ';
    int fg = 7, bg = 0;
    bool bold = false, blink = false, reverse = false, underline = false;
    bool operator==(const CellView&) const = default;
    bool Blank() const { return ch == ' '; }
};

inline CellView OurCell(const TScreen& s, int row, int col) {
    const std::uint8_t b = s.LineAt(row).Text[col];
    const std::uint16_t a = s.LineAt(row).Attr[col];
    CellView v;
    v.ch = b >= 0xA0 ? (b & 0x7F) : b;
    v.fg = a & attr::FgMask;
    v.bg = (a & attr::BgMask) >> 4;
    v.bold = (a & attr::Bright) != 0;
    v.blink = (a & attr::Blink) != 0;
    v.reverse = (a & attr::Reverse) != 0;
    v.underline = (a & attr::Underline) != 0;
    return v;
}

inline CellView TheirCell(const Vterm& t, int row, int col) {
    VTermScreenCell cell;
    vterm_screen_get_cell(t.screen, VTermPos{row, col}, &cell);
    CellView v;
    v.ch = cell.chars[0] ? static_cast<int>(cell.chars[0]) : ' ';
    v.fg = ColourIndex(cell.fg, 7);
    v.bg = ColourIndex(cell.bg, 0);
    v.bold = cell.attrs.bold != 0;
    v.blink = cell.attrs.blink != 0;
    v.reverse = cell.attrs.reverse != 0;
    v.underline = cell.attrs.underline != 0;
    return v;
}

inline std::string Describe(const CellView& v) {
    std::string s = "'" + std::string(1, static_cast<char>(v.ch)) + "' fg " + std::to_string(v.fg) + " bg " +
                    std::to_string(v.bg);
    if (v.bold) s += " bold";
    if (v.blink) s += " blink";
    if (v.reverse) s += " reverse";
    if (v.underline) s += " underline";
    return s;
}

}  // namespace norva::test

#endif
