// Test helper: board screens built by feeding ANSI bytes to a real TScreen.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include <QString>

#include "platform/qcodepage.h"
#include "term/screen/screen.h"

namespace norva::test {

// Big5 bytes of a UTF-8 text (through the program's own converter).
inline std::string B5(const char* utf8) { return UnicodeToBig5(QString::fromUtf8(utf8)); }

// The SGR parameters that give an attribute word (colours, bright, blink, reverse, underline).
inline std::string SgrFor(uint16_t a) {
    std::string p = "0";
    if (a & 0x08) p += ";1";
    if (a & 0x80) p += ";5";
    if (a & 0x1000) p += ";7";
    if (a & 0x8000) p += ";4";
    p += ";3" + std::to_string(a & 7) + ";4" + std::to_string((a >> 4) & 7);
    return p;
}

// The bytes that write text at (row, col) in attribute a and switch back to plain.
inline std::string PutBytes(int row, int col, std::string_view text, uint16_t a = 7) {
    return "\x1b[" + std::to_string(row + 1) + ";" + std::to_string(col + 1) + "H\x1b[" + SgrFor(a) + "m" +
           std::string(text) + "\x1b[m";
}

struct BoardScreen {
    TScreen screen;
    explicit BoardScreen(int rows = 24, int cols = 80, int back = 0) {
        screen.SetColCount(cols);
        screen.SetRowCount(rows);
        screen.SetBackRowCount(back);
        screen.SetAutoWrap(false);
    }
    BoardScreen& Feed(std::string_view bytes) {
        screen.FeedString(bytes);
        return *this;
    }
    BoardScreen& Put(int row, int col, std::string_view text, uint16_t a = 7) { return Feed(PutBytes(row, col, text, a)); }
    // A whole row of 80 cells in attribute a, text from column 0.
    BoardScreen& Fill(int row, std::string_view text, uint16_t a, int width = 80) {
        std::string t(text);
        if (static_cast<int>(t.size()) < width) t.append(static_cast<size_t>(width) - t.size(), ' ');
        return Put(row, 0, t, a);
    }
    // Sets the attribute word of one cell, keeping its byte.
    BoardScreen& Attr(int row, int col, uint16_t a) {
        screen.LineAt(row).Attr[col] = a;
        return *this;
    }
    BoardScreen& Caret(int row, int col) {
        return Feed("\x1b[" + std::to_string(row + 1) + ";" + std::to_string(col + 1) + "H");
    }
    int Last() const { return screen.RowCount() - 1; }
};

}  // namespace norva::test
