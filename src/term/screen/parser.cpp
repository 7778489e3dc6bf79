// Terminal core: the byte-level VT100/ANSI parser of TScreen (controls, ESC, CSI, SGR).
#include "term/screen/screen.h"

#include <algorithm>
#include <cstring>

namespace norva {
namespace {

// Escape numbers saturate here: no count or position on a screen comes near it.
constexpr int kMaxNumber = 9999;

// Bytes that mean something outside a sequence; every other byte is a glyph.
struct ControlTable {
    bool is[256] = {};
    constexpr ControlTable() {
        for (int c : {0, 7, 8, 9, 10, 13, 14, 15, 27}) is[c] = true;
    }
};
constexpr ControlTable kControls;
constexpr bool IsControl(std::uint8_t c) { return kControls.is[c]; }

constexpr bool IsDigit(std::uint8_t c) { return c >= '0' && c <= '9'; }

// Bytes collected into a control sequence's parameter text.
constexpr bool IsParam(std::uint8_t c) { return IsDigit(c) || c == ';' || c == ' ' || c == '?'; }

}  // namespace

void TScreen::FeedString(std::string_view s) {
    auto p = reinterpret_cast<const std::uint8_t*>(s.data());
    const auto end = p + s.size();
    while (p < end) {
        if (literalCount_ == 0) {
            if (inEscape_) {
                translated_ = 0;
                while (p < end && inEscape_) {
                    if (escLength_ > 0 && escBuffer_[0] == '[') {  // parameter bytes of a control sequence in bulk
                        while (p < end && IsParam(*p) && escLength_ < EscCapacity - 1) escBuffer_[escLength_++] = *p++;
                        if (p == end) break;
                    }
                    Collect(*p++);
                }
                continue;
            }
            if (!(xlatOn_ && table_ == LineDrawXlat)) {
                p = PutRun(p, end);
                if (p == end) break;
            }
        }
        FeedChar(*p++);
    }
}

void TScreen::FeedChar(std::uint8_t ch) {
    if (literalCount_ >= 1) {
        translated_ = 0;
        if (literalCount_ & 1) PutGlyph(ch);
        --literalCount_;
        return;
    }
    if (!inEscape_ && xlatOn_ && table_ == LineDrawXlat) {
        ch = LineDrawXlat[ch];
        translated_ = 1;
    } else {
        translated_ = 0;
    }
    if (inEscape_) {
        Collect(ch);
        return;
    }
    switch (ch) {
    case 0: break;
    case 7:
        allInvalid_ = true;
        if (OnBell) OnBell(*this);
        break;
    case 8:
        if (col_ > 0) --col_;
        break;
    case 9: col_ = std::min((col_ / 8 + 1) * 8, MaxCol); break;
    case 10: LineFeed(); break;
    case 13: col_ = 0; break;
    case 14: table_ = LineDrawXlat; break;
    case 15: table_ = PlainXlat; break;
    case 27:
        escLength_ = 0;
        inEscape_ = true;
        break;
    default: PutGlyph(ch);
    }
}

// Stores plain glyphs up to the next control byte, a row at a time where the
// row has room; the same result as PutGlyph byte by byte. Without auto-wrap the
// row's room runs to the last cell, which then takes every further glyph.
const std::uint8_t* TScreen::PutRun(const std::uint8_t* p, const std::uint8_t* end) {
    translated_ = 0;
    while (p < end && !IsControl(*p)) {
        const int limit = autoWrap_ ? colCount_ : MaxCol;
        if (col_ >= limit) {
            PutGlyph(*p++);
            continue;
        }
        const std::uint8_t* stop = p + std::min<std::ptrdiff_t>(limit - col_, end - p);
        const std::uint8_t* q = p;
        while (q < stop && !IsControl(*q)) ++q;
        if (reverse_) attribute_ |= attr::Reverse;
        if (underline_) attribute_ |= attr::Underline;
        const int n = static_cast<int>(q - p);
        TLine& line = Slot(rowCount_ - 1 - row_);
        std::memcpy(line.Text + col_, p, static_cast<std::size_t>(n));
        std::fill_n(line.Attr + col_, n, attribute_);
        MarkDirty(row_, col_);
        MarkDirty(row_, col_ + n - 1);
        col_ += n;
        p = q;
    }
    return p;
}

void TScreen::PutGlyph(std::uint8_t ch) {
    if (col_ >= colCount_ && autoWrap_) {
        col_ = 0;
        if (row_ + 1 >= rowCount_)
            ScrollRegionUp();
        else
            ++row_;
    }
    if (reverse_) attribute_ |= attr::Reverse;
    if (translated_) attribute_ |= attr::LineDraw;
    if (underline_) attribute_ |= attr::Underline;
    TLine& line = Slot(rowCount_ - 1 - row_);
    line.Text[col_] = ch;
    line.Attr[col_] = attribute_;
    MarkDirty(row_, col_);
    if (col_ < MaxCol) ++col_;
}

void TScreen::LineFeed() {
    if (++row_ > regionBottom_) {
        row_ = std::min(regionBottom_, rowCount_ - 1);
        ScrollRegionUp();
    }
}

void TScreen::ReverseIndex() {
    if (--row_ < regionTop_) {
        row_ = std::clamp(regionTop_, 0, rowCount_ - 1);
        ScrollRegionDown();
    }
}

void TScreen::SaveCursor() {
    savedRow_ = row_;
    savedCol_ = col_;
}

void TScreen::RestoreCursor() {
    if (savedRow_ == -1)
        MoveCursor(0, 0);
    else
        MoveCursor(savedCol_, savedRow_);
}

void TScreen::ResetParser() {
    inEscape_ = false;
    escLength_ = 0;
    oscEsc_ = false;
    literalCount_ = 0;
    translated_ = 0;
    table_ = PlainXlat;
    xlatOn_ = xlatDefault_;
    attribute_ = ResetValue();
    reverse_ = false;
    underline_ = false;
}

// ---- collecting a sequence ----------------------------------------------

// The byte that would make the text 80 bytes long abandons the sequence instead.
void TScreen::Append(std::uint8_t ch) {
    if (escLength_ >= EscCapacity - 1 || escLength_ < 0) {
        escLength_ = 0;
        inEscape_ = false;
        if (OnInfoBeep) OnInfoBeep();
        return;
    }
    escBuffer_[escLength_++] = ch;
}

void TScreen::Final(std::uint8_t ch) {
    Dispatch(ch);
    escLength_ = 0;
    inEscape_ = false;
}

void TScreen::Collect(std::uint8_t ch) {
    if (escLength_ > 0 && escBuffer_[0] == '[') {  // the common case: a control sequence
        if (IsParam(ch))
            Append(ch);
        else
            Final(ch);
        return;
    }
    if (escLength_ > 0 && escBuffer_[0] == ']') {
        // Operating-system command: ends at BEL or at ESC "\"; an ESC starts a
        // new sequence. Text beyond the buffer is dropped without a sound.
        if (ch == 7) {
            escLength_ = 0;
            inEscape_ = false;
        } else if (ch == 27) {
            escLength_ = 0;
            oscEsc_ = true;
        } else if (escLength_ < EscCapacity) {
            escBuffer_[escLength_++] = ch;
        }
        return;
    }
    if (oscEsc_) {
        oscEsc_ = false;
        if (ch == '\\') {
            inEscape_ = false;
            return;
        }
    }
    if (escLength_ == 0) {
        switch (ch) {
        case '7': case '8': case '<': case '=': case '>': case 'D': case 'E': case 'H': case 'M':
            Final(ch);
            return;
        case ']': case '(': case ')': case '*': case '+': case '[':
            Append(ch);
            return;
        default: break;
        }
    } else if (escLength_ == 1) {
        const std::uint8_t first = escBuffer_[0];
        if (first == '(' || first == ')' || first == '*' || first == '+') {
            Final(ch);
            return;
        }
    }
    if (ch == ' ' || IsDigit(ch) || ch == ';' || ch == '?')
        Append(ch);
    else
        Final(ch);
}

void TScreen::Dispatch(std::uint8_t ch) {
    if (escLength_ == 0) {
        switch (ch) {
        case '7': SaveCursor(); break;
        case '8': RestoreCursor(); break;
        case 'D': LineFeed(); break;
        case 'M': ReverseIndex(); break;
        case 'E': case 'H': case '<': case '=': case '>': case 7: break;
        default: PutGlyph(ch);  // ESC c shows "c"
        }
        return;
    }
    switch (escBuffer_[0]) {
    case '(':
        if (ch == '0') {
            table_ = LineDrawXlat;
            xlatOn_ = xlatDefault_;
            attribute_ |= attr::LineDraw;
        } else if (ch == 'B') {
            table_ = PlainXlat;
            xlatOn_ = xlatDefault_;
            attribute_ &= static_cast<std::uint16_t>(~attr::LineDraw);
        }
        break;
    case '[': DispatchCsi(ch); break;
    default: break;  // ) * + designations, SP sequences, OSC: no effect
    }
}

// Skips blanks at pos, reads decimal digits (0 when none), leaves pos after them.
int TScreen::ReadEscapeNumber(int& pos) const {
    while (pos < escLength_ && escBuffer_[pos] == ' ') ++pos;
    int v = 0;
    while (pos < escLength_ && IsDigit(escBuffer_[pos])) {
        v = std::min(v * 10 + (escBuffer_[pos] - '0'), kMaxNumber);
        ++pos;
    }
    return v;
}

void TScreen::DispatchCsi(std::uint8_t ch) {
    if (ch == 'm') {  // reads its own parameters
        SetGraphicRendition();
        return;
    }
    int pos = 1;
    const int p1 = ReadEscapeNumber(pos);
    while (pos < escLength_ && escBuffer_[pos] == ' ') ++pos;
    int p2 = 0;
    const bool hasP2 = pos < escLength_ && escBuffer_[pos] == ';';
    if (hasP2) {
        ++pos;
        p2 = ReadEscapeNumber(pos);
    }
    const int n = std::max(p1, 1);
    switch (ch) {
    case '@': InsertChars(n); break;
    case 'A': row_ = std::max(row_ - n, 0); break;
    case 'B': case 'e': row_ = std::min(row_ + n, rowCount_ - 1); break;
    case 'C': case 'a':
        col_ += n;
        if (col_ >= colCount_) {
            if (autoWrap_) {
                col_ = std::min(col_ - colCount_, colCount_ - 1);
                row_ = std::min(row_ + 1, rowCount_ - 1);
            } else {
                col_ = colCount_ - 1;
            }
        }
        break;
    case 'D': col_ = std::max(std::min(col_, MaxCol) - n, 0); break;
    case 'd': row_ = std::min(n - 1, rowCount_ - 1); break;
    case 'E':
        row_ = std::min(row_ + n, rowCount_ - 1);
        col_ = 0;
        break;
    case 'F':
        row_ = std::max(row_ - n, 0);
        col_ = 0;
        break;
    case 'G': case '`': col_ = std::min(n - 1, colCount_ - 1); break;
    case 'H': case 'f': MoveCursor(p2 - 1, p1 - 1); break;
    case 'I': PrivateCommand(p1, p2, hasP2); break;
    case 'J': EraseDisplay(p1); break;
    case 'K': EraseToLineEnd(); break;
    case 'L': InsertLines(n); break;
    case 'M': DeleteLines(n); break;
    case 'P': DeleteChars(n); break;
    case 'S': ScrollRegionUp(); break;
    case 'X': EraseChars(n); break;
    case 'h': PrivateMode(true); break;
    case 'l': PrivateMode(false); break;
    case 'r': SetScrollRegion(p1, hasP2 ? p2 : 1); break;
    case 's': SaveCursor(); break;
    case 'u': RestoreCursor(); break;
    default: break;  // T n > g and the rest: never answered
    }
}

void TScreen::PrivateCommand(int p1, int p2, bool hasP2) {
    switch (p1) {
    case 0: xlatOn_ = true; break;
    case 1: literalCount_ = hasP2 ? p2 : 1; break;
    case 4: xlatOn_ = false; break;
    default: break;
    }
}

void TScreen::PrivateMode(bool set) {
    if (escLength_ < 2 || escBuffer_[1] != '?') return;
    int pos = 2;
    switch (ReadEscapeNumber(pos)) {
    case 7: autoWrap_ = set; break;
    case 25:
        cursorHidden_ = !set;
        if (OnCursorVisible) OnCursorVisible(*this);
        break;
    case 1000: mouseMode_ = set; break;
    default: break;  // 1 and 4 accepted with no effect
    }
}

void TScreen::SetScrollRegion(int top, int bottom) {
    if (top >= 1 && top - 1 < bottom - 1 && bottom - 1 < rowCount_) {
        regionTop_ = top - 1;
        regionBottom_ = bottom - 1;
    } else {
        regionTop_ = 0;
        regionBottom_ = rowCount_ - 1;
    }
}

void TScreen::SetGraphicRendition() {
    const auto reset = [this] {
        attribute_ = ResetValue();
        reverse_ = false;
        underline_ = false;
    };
    if (escLength_ == 1) {
        reset();
        return;
    }
    // The parameters are the runs of digits; whatever stands between them separates them
    // (an empty parameter is none at all, not a 0). One pass over the text reads them all.
    int params[EscCapacity / 2 + 1];
    int count = 0;
    for (int pos = 1; pos < escLength_;) {
        if (!IsDigit(escBuffer_[pos])) {
            ++pos;
            continue;
        }
        int v = 0;
        for (; pos < escLength_ && IsDigit(escBuffer_[pos]); ++pos)
            v = std::min(v * 10 + (escBuffer_[pos] - '0'), kMaxNumber);
        params[count++] = v;
    }
    for (int i = 0; i < count; ++i) {
        const int v = params[i];
        switch (v) {
        case 0: reset(); break;
        case 1: attribute_ |= attr::Bright; break;
        case 4: underline_ = true; break;
        case 5: attribute_ |= attr::Blink; break;
        case 7: reverse_ = true; break;
        case 8: attribute_ = 0; break;
        case 22: attribute_ &= static_cast<std::uint16_t>(~attr::Bright); break;
        case 27:
            attribute_ = ResetValue();
            reverse_ = false;
            break;
        case 38: case 48: {
            // Extended colours are not shown; their sub-parameters are skipped. An unknown
            // kind is no sub-parameter: it is read as a parameter of its own.
            const int kind = i + 1 < count ? params[i + 1] : -1;
            const int skip = kind == 5 ? 1 : kind == 2 ? 3 : -1;
            if (skip >= 0) i = std::min(i + 1 + skip, count - 1);
            break;
        }
        default:
            if (v >= 30 && v <= 37)
                attribute_ = static_cast<std::uint16_t>((attribute_ & 0xF8) | (v - 30));
            else if (v >= 40 && v <= 47)
                attribute_ = static_cast<std::uint16_t>((attribute_ & 0x8F) | ((v - 40) << 4));
            break;
        }
    }
}

}  // namespace norva
