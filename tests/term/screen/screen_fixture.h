// Terminal core tests: a small screen, stream feeding in chunks, rows as strings.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "term/screen/screen.h"

namespace norva::test {

constexpr int kRows = 5;
constexpr int kCols = 10;

// A 5 x 10 screen, the size every table below is written for.
inline void MakeSmall(TScreen& s, int back = 0) {
    s.SetRowCount(kRows);
    s.SetColCount(kCols);
    s.SetBackRowCount(back);
    s.ResetDirty();
}

// The ways a stream reaches the parser: whole, byte by byte through FeedChar,
// and in chunks of 2, 3, 7 and 2048 bytes through FeedString.
inline const std::vector<int>& ChunkSizes() {
    static const std::vector<int> sizes = {0, 1, 2, 3, 7, 2048};
    return sizes;
}

inline void Feed(TScreen& s, const std::string& bytes, int chunk) {
    if (chunk == 0) {
        s.FeedString(bytes);
    } else if (chunk == 1) {
        for (unsigned char c : bytes) s.FeedChar(c);
    } else {
        for (std::size_t i = 0; i < bytes.size(); i += chunk) s.FeedString(std::string_view(bytes).substr(i, chunk));
    }
}

// Text of columns 0..ColCount-1 of a row, bytes as they are.
inline std::string RowText(const TScreen& s, int row) {
    const TLine& l = s.LineAt(row);
    return std::string(reinterpret_cast<const char*>(l.Text), static_cast<std::size_t>(s.ColCount()));
}

inline std::vector<std::string> Rows(const TScreen& s) {
    std::vector<std::string> out;
    for (int r = 0; r < s.RowCount(); ++r) out.push_back(RowText(s, r));
    return out;
}

// Attributes of a row as hex words, one per column: "0007 0007 ...".
inline std::string AttrMap(const TScreen& s, int row) {
    std::string out;
    char buf[8];
    for (int c = 0; c < s.ColCount(); ++c) {
        std::snprintf(buf, sizeof buf, "%s%04X", c ? " " : "", s.LineAt(row).Attr[c]);
        out += buf;
    }
    return out;
}

// Everything observable, for comparing two screens fed differently.
inline std::string Dump(const TScreen& s) {
    std::string out;
    char buf[96];
    std::snprintf(buf, sizeof buf, "cur %d,%d attr %04X rev %d ul %d esc %d lit %d old %d reg %d-%d\n", s.Row(), s.Col(),
                  s.Attribute(), s.Reverse(), s.Underline(), s.InEscape(), s.LiteralCount(), s.OldestRow(), s.RegionTop(),
                  s.RegionBottom());
    out += buf;
    for (int r = s.OldestRow(); r < s.RowCount(); ++r) {
        const TLine& l = s.LineAt(r);
        out.append(reinterpret_cast<const char*>(l.Text), TLine::Cells);
        for (int c = 0; c < TLine::Cells; ++c) {
            std::snprintf(buf, sizeof buf, "%04X", l.Attr[c]);
            out += buf;
        }
        out += '\n';
    }
    return out;
}

inline std::string Esc(const std::string& s) { return "\x1b" + s; }

}  // namespace norva::test

namespace norva::test {

struct Cell {
    int row, col;
    std::uint16_t attr;
};

// One "push these bytes, expect this screen" case on the small screen.
struct Case {
    const char* name;
    std::string input;
    std::vector<std::string> rows;  // the first rows.size() rows, ColCount bytes each
    int row, col;                   // cursor afterwards
    std::vector<Cell> attrs = {};   // attribute words of single cells
    int back = 0;                   // scroll-back rows
    bool xlat = false;              // XlatOn and XlatDefault on (the control's Xlat false)
    bool bold = false;              // DefaultBold
};

inline std::string Pad(const std::string& s) { return s + std::string(kCols - std::min<std::size_t>(s.size(), kCols), ' '); }

inline void Prepare(TScreen& s, const Case& c) {
    MakeSmall(s, c.back);
    s.SetXlatDefault(c.xlat);
    s.SetDefaultBold(c.bold);
    s.FeedString("\x1b[m");  // the attribute a reset gives
}

// Runs a case in every chunking and checks that they all agree.
inline void RunCase(const Case& c) {
    SCOPED_TRACE(c.name);
    std::string first;
    for (int chunk : ChunkSizes()) {
        SCOPED_TRACE("chunk " + std::to_string(chunk));
        TScreen s;
        Prepare(s, c);
        Feed(s, c.input, chunk);
        for (std::size_t r = 0; r < c.rows.size(); ++r) EXPECT_EQ(RowText(s, static_cast<int>(r)), Pad(c.rows[r])) << "row " << r;
        EXPECT_EQ(s.Row(), c.row);
        EXPECT_EQ(s.Col(), c.col);
        for (const Cell& a : c.attrs)
            EXPECT_EQ(s.LineAt(a.row).Attr[a.col], a.attr) << "attr of " << a.row << "," << a.col;
        const std::string dump = Dump(s);
        if (first.empty())
            first = dump;
        else
            EXPECT_EQ(dump, first) << "chunking changed the screen";
    }
}

}  // namespace norva::test
