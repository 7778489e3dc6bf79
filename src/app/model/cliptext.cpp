// Terminal application model: copy ranges, colour lines, paste and wrapped paste texts.
#include "app/model/cliptext.h"

#include <utility>

#include "shared/sgr.h"
#include "term/screen/chars.h"

namespace norva {
namespace {

constexpr char kEsc = 0x1b;

// The bytes an escape sequence's parameters may use; the first other byte is taken as its final
// byte.
bool InEscapeRun(char ch) { return (ch >= '0' && ch <= '9') || ch == ';' || ch == '['; }

// Index just past the escape sequence whose ESC is at i.
size_t SkipEscape(std::string_view s, size_t i) {
    ++i;
    while (i < s.size() && InEscapeRun(s[i])) ++i;
    // For ESC "[1;31m" at 0 the run stops at 'm' (index 6) and 7 is returned; a sequence cut off
    // at the end returns the string's size.
    return i < s.size() ? i + 1 : i;
}

std::string RowBytes(const TScreenText& s, int row, int startCol, int endCol) {
    std::string text(Cols(s.Row(row), startCol, endCol));
    while (!text.empty() && static_cast<uint8_t>(text.back()) <= 0x20) text.pop_back();
    return text;
}

}  // namespace

TCopyRange CopyRangeOf(TRect r, const TTermGeometry& g, TSelectMode mode) {
    // A selection dragged upward: the columns swap and the rows swap so Top lies above Bottom,
    // each edge moved down by one row height.
    if (r.Top > r.Bottom) {
        std::swap(r.Left, r.Right);
        const int h = g.GetRowHeight(1);
        const int oldTop = r.Top;
        r.Top = r.Bottom + h;
        r.Bottom = oldTop + h;
    }
    TCopyRange out;
    out.FirstRow = g.PixelToRow(r.Top);
    // LastRow is the row holding the pixel LineHeight - 1 above Bottom.
    out.LastRow = g.PixelToRow(r.Bottom - g.LineHeight() + 1);
    // A backward drag within one row, or any in block mode, is read right to left; the far edge
    // has the same 2-pixel offset in both branches.
    if ((out.FirstRow == out.LastRow || mode == smBlock) && r.Left > r.Right) {
        out.StartCol = g.PixelToCol(r.Right);
        out.EndCol = g.PixelToCol(r.Left - 2);
    } else {
        out.StartCol = g.PixelToCol(r.Left);
        out.EndCol = g.PixelToCol(r.Right - 2);
    }
    return out;
}

std::string LineToAnsi(const TScreenText& s, int row, int startCol, int endCol, TSelectMode mode) {
    const TLine& line = s.Line(row);
    if (startCol < 0) startCol = 0;
    // endCol is inclusive while the encoder takes an exclusive end; a negative endCol gives end 0
    // and so an empty range.
    const size_t end = endCol < 0 ? 0 : static_cast<size_t>(endCol) + 1;
    return EncodeColorLine(std::string_view(reinterpret_cast<const char*>(line.Text), TLine::Cells), line.Attr,
                           static_cast<size_t>(startCol), end, mode == smLine ? TrimTail::WhenBgOff : TrimTail::Never,
                           attr::Underline);
}

std::string CopyText(const TScreenText& s, const TCopyRange& r, TSelectMode mode, int cols, bool ansi) {
    std::string out;
    // Only a copy of several rows puts CRLF after every row, the last one too; a single row gets
    // none.
    const bool several = r.LastRow > r.FirstRow;
    for (int row = r.FirstRow; row <= r.LastRow; ++row) {
        int start = r.StartCol, end = r.EndCol;
        // In line mode the middle rows run full width, the first row from StartCol and the last up
        // to EndCol.
        if (mode == smLine) {
            if (row > r.FirstRow) start = 0;
            if (row < r.LastRow) end = cols;
        }
        // The same columns on every row of a block cut the characters of rows whose pairs
        // lie the other way; each row's ends are its own characters' edges.
        if (start <= end) {
            // Columns are widened to whole characters only when the range is not reversed; a
            // reversed range goes to the row readers as it is.
            const TLine& line = s.Line(row);
            start = CharStartAt(line.Text, line.Attr, start);
            end = CharEndAt(line.Text, line.Attr, end);
        }
        out += ansi ? LineToAnsi(s, row, start, end, mode) : RowBytes(s, row, start, end);
        if (several) out += "\r\n";
    }
    return out;
}

std::string_view PasteEscapeText(int escKey) {
    switch (escKey) {
    // escKey 0 sends byte 0x15 for each ESC, 2 drops it, and any other value doubles it.
    case 0: return "\x15";
    case 2: return "";
    default: return "\x1b\x1b";
    }
}

std::string PasteText(std::string_view clip, bool ansi, int escKey) {
    std::string out;
    out.reserve(clip.size());
    const std::string_view esc = PasteEscapeText(escKey);
    for (size_t i = 0; i < clip.size();) {
        const char ch = clip[i];
        if (ch == kEsc) {
            // With ansi each ESC is replaced and the rest of its sequence kept; without, the whole
            // sequence is dropped.
            if (ansi) {
                out += esc;
                ++i;
            } else {
                i = SkipEscape(clip, i);
            }
            continue;
        }
        // Line feeds are removed and CR is kept, so "a\r\nb" pastes as "a\rb".
        if (ch != '\n') out += ch;
        ++i;
    }
    return out;
}

std::string WrapText(std::string_view clip, int wrapLen, std::string_view lineBreak) {
    std::string out;
    out.reserve(clip.size() + clip.size() / 16);
    int count = 0;
    for (size_t i = 0; i < clip.size();) {
        const uint8_t b = static_cast<uint8_t>(clip[i]);
        size_t n = 1;
        if (b == kEsc) {
            i = SkipEscape(clip, i);
            continue;
        }
        // A byte above 0x80 with another byte after it is one two-column character, and both bytes
        // are appended together; 0x80 itself counts as one.
        if (b > 0x80 && i + 1 < clip.size()) {
            n = 2;
            count += 2;
        } else if (b == '\r' || b == '\n') {
            count = 0;
        } else if (IsWordChar(b)) {
            while (i + n < clip.size() && IsWordChar(static_cast<uint8_t>(clip[i + n]))) ++n;
            count += static_cast<int>(n);
        } else {
            ++count;
        }
        out.append(clip.substr(i, n));
        // The break goes after the unit that passed wrapLen, so lines can run over: with wrapLen
        // 10, "hello world" reaches 11 on "world" and the break follows it.
        if (count > wrapLen) {
            out += lineBreak;
            count = 0;
        }
        i += n;
    }
    return out;
}

}  // namespace norva
