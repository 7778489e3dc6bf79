// Terminal core tests: libvterm, an independent terminal, as a peer fed the same bytes.
// Built only where libvterm is installed.
#pragma once

#ifdef NORVA_HAVE_VTERM

#include <vterm.h>

#include <string_view>

#include "cell_view.h"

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

}  // namespace norva::test

#endif
