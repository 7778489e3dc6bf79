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
        if (LiteralCount == 0) {
            if (InEscape) {
                Translated = 0;
                while (p < end && InEscape) {
                    if (EscLength > 0 && EscBuffer[0] == '[') {  // parameter bytes of a control sequence in bulk
                        while (p < end && IsParam(*p) && EscLength < EscCapacity - 1) EscBuffer[EscLength++] = *p++;
                        if (p == end) break;
                    }
                    Collect(*p++);
                }
                continue;
            }
            if (!(XlatOn && Table == LineDrawXlat)) {
                p = PutRun(p, end);
                if (p == end) break;
            }
        }
        FeedChar(*p++);
    }
}

void TScreen::FeedChar(std::uint8_t ch) {
    if (LiteralCount >= 1) {
        Translated = 0;
        if (LiteralCount & 1) PutGlyph(ch);
        --LiteralCount;
        return;
    }
    if (!InEscape && XlatOn && Table == LineDrawXlat) {
        ch = LineDrawXlat[ch];
        Translated = 1;
    } else {
        Translated = 0;
    }
    if (InEscape) {
        Collect(ch);
        return;
    }
    switch (ch) {
    case 0: break;
    case 7:
        AllInvalid = true;
        if (OnBell) OnBell(*this);
        break;
    case 8:
        if (Col > 0) --Col;
        break;
    case 9: Col = std::min((Col / 8 + 1) * 8, MaxCol); break;
    case 10: LineFeed(); break;
    case 13: Col = 0; break;
    case 14: Table = LineDrawXlat; break;
    case 15: Table = PlainXlat; break;
    case 27:
        EscLength = 0;
        InEscape = true;
        break;
    default: PutGlyph(ch);
    }
}

// Stores plain glyphs up to the next control byte, a row at a time where the
// row has room; the same result as PutGlyph byte by byte. Without auto-wrap the
// row's room runs to the last cell, which then takes every further glyph.
const std::uint8_t* TScreen::PutRun(const std::uint8_t* p, const std::uint8_t* end) {
    Translated = 0;
    while (p < end && !IsControl(*p)) {
        const int limit = AutoWrap ? colCount_ : MaxCol;
        if (Col >= limit) {
            PutGlyph(*p++);
            continue;
        }
        const std::uint8_t* stop = p + std::min<std::ptrdiff_t>(limit - Col, end - p);
        const std::uint8_t* q = p;
        while (q < stop && !IsControl(*q)) ++q;
        if (Reverse) Attribute |= attr::Reverse;
        if (Underline) Attribute |= attr::Underline;
        const int n = static_cast<int>(q - p);
        TLine& line = Slot(rowCount_ - 1 - Row);
        std::memcpy(line.Text + Col, p, static_cast<std::size_t>(n));
        std::fill_n(line.Attr + Col, n, Attribute);
        MarkDirty(Row, Col);
        MarkDirty(Row, Col + n - 1);
        Col += n;
        p = q;
    }
    return p;
}

void TScreen::PutGlyph(std::uint8_t ch) {
    if (Col >= colCount_ && AutoWrap) {
        Col = 0;
        if (Row + 1 >= rowCount_)
            ScrollRegionUp();
        else
            ++Row;
    }
    if (Reverse) Attribute |= attr::Reverse;
    if (Translated) Attribute |= attr::LineDraw;
    if (Underline) Attribute |= attr::Underline;
    TLine& line = Slot(rowCount_ - 1 - Row);
    line.Text[Col] = ch;
    line.Attr[Col] = Attribute;
    MarkDirty(Row, Col);
    if (Col < MaxCol) ++Col;
}

void TScreen::LineFeed() {
    if (++Row > RegionBottom) {
        Row = std::min(RegionBottom, rowCount_ - 1);
        ScrollRegionUp();
    }
}

void TScreen::ReverseIndex() {
    if (--Row < RegionTop) {
        Row = std::clamp(RegionTop, 0, rowCount_ - 1);
        ScrollRegionDown();
    }
}

void TScreen::SaveCursor() {
    SavedRow = Row;
    SavedCol = Col;
}

void TScreen::RestoreCursor() {
    if (SavedRow == -1)
        MoveCursor(0, 0);
    else
        MoveCursor(SavedCol, SavedRow);
}

void TScreen::ResetParser() {
    InEscape = false;
    EscLength = 0;
    oscEsc_ = false;
    LiteralCount = 0;
    Translated = 0;
    Table = PlainXlat;
    XlatOn = XlatDefault;
    Attribute = ResetValue();
    Reverse = false;
    Underline = false;
}

// ---- collecting a sequence ----------------------------------------------

// The byte that would make the text 80 bytes long abandons the sequence instead.
void TScreen::Append(std::uint8_t ch) {
    if (EscLength >= EscCapacity - 1 || EscLength < 0) {
        EscLength = 0;
        InEscape = false;
        if (OnInfoBeep) OnInfoBeep();
        return;
    }
    EscBuffer[EscLength++] = ch;
}

void TScreen::Final(std::uint8_t ch) {
    Dispatch(ch);
    EscLength = 0;
    InEscape = false;
}

void TScreen::Collect(std::uint8_t ch) {
    if (EscLength > 0 && EscBuffer[0] == '[') {  // the common case: a control sequence
        if (IsParam(ch))
            Append(ch);
        else
            Final(ch);
        return;
    }
    if (EscLength > 0 && EscBuffer[0] == ']') {
        // Operating-system command: ends at BEL or at ESC "\"; an ESC starts a
        // new sequence. Text beyond the buffer is dropped without a sound.
        if (ch == 7) {
            EscLength = 0;
            InEscape = false;
        } else if (ch == 27) {
            EscLength = 0;
            oscEsc_ = true;
        } else if (EscLength < EscCapacity) {
            EscBuffer[EscLength++] = ch;
        }
        return;
    }
    if (oscEsc_) {
        oscEsc_ = false;
        if (ch == '\\') {
            InEscape = false;
            return;
        }
    }
    if (EscLength == 0) {
        switch (ch) {
        case '7': case '8': case '<': case '=': case '>': case 'D': case 'E': case 'H': case 'M':
            Final(ch);
            return;
        case ']': case '(': case ')': case '*': case '+': case '[':
            Append(ch);
            return;
        default: break;
        }
    } else if (EscLength == 1) {
        const std::uint8_t first = EscBuffer[0];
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
    if (EscLength == 0) {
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
    switch (EscBuffer[0]) {
    case '(':
        if (ch == '0') {
            Table = LineDrawXlat;
            XlatOn = XlatDefault;
            Attribute |= attr::LineDraw;
        } else if (ch == 'B') {
            Table = PlainXlat;
            XlatOn = XlatDefault;
            Attribute &= static_cast<std::uint16_t>(~attr::LineDraw);
        }
        break;
    case '[': DispatchCsi(ch); break;
    default: break;  // ) * + designations, SP sequences, OSC: no effect
    }
}

// Skips blanks at pos, reads decimal digits (0 when none), leaves pos after them.
int TScreen::ReadEscapeNumber(int& pos) const {
    while (pos < EscLength && EscBuffer[pos] == ' ') ++pos;
    int v = 0;
    while (pos < EscLength && IsDigit(EscBuffer[pos])) {
        v = std::min(v * 10 + (EscBuffer[pos] - '0'), kMaxNumber);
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
    while (pos < EscLength && EscBuffer[pos] == ' ') ++pos;
    int p2 = 0;
    const bool hasP2 = pos < EscLength && EscBuffer[pos] == ';';
    if (hasP2) {
        ++pos;
        p2 = ReadEscapeNumber(pos);
    }
    const int n = std::max(p1, 1);
    switch (ch) {
    case '@': InsertChars(n); break;
    case 'A': Row = std::max(Row - n, 0); break;
    case 'B': case 'e': Row = std::min(Row + n, rowCount_ - 1); break;
    case 'C': case 'a':
        Col += n;
        if (Col >= colCount_) {
            if (AutoWrap) {
                Col = std::min(Col - colCount_, colCount_ - 1);
                Row = std::min(Row + 1, rowCount_ - 1);
            } else {
                Col = colCount_ - 1;
            }
        }
        break;
    case 'D': Col = std::max(std::min(Col, MaxCol) - n, 0); break;
    case 'd': Row = std::min(n - 1, rowCount_ - 1); break;
    case 'E':
        Row = std::min(Row + n, rowCount_ - 1);
        Col = 0;
        break;
    case 'F':
        Row = std::max(Row - n, 0);
        Col = 0;
        break;
    case 'G': case '`': Col = std::min(n - 1, colCount_ - 1); break;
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
    case 0: XlatOn = true; break;
    case 1: LiteralCount = hasP2 ? p2 : 1; break;
    case 4: XlatOn = false; break;
    default: break;
    }
}

void TScreen::PrivateMode(bool set) {
    if (EscLength < 2 || EscBuffer[1] != '?') return;
    int pos = 2;
    switch (ReadEscapeNumber(pos)) {
    case 7: AutoWrap = set; break;
    case 25:
        CursorHidden = !set;
        if (OnCursorVisible) OnCursorVisible(*this);
        break;
    case 1000: MouseMode = set; break;
    default: break;  // 1 and 4 accepted with no effect
    }
}

void TScreen::SetScrollRegion(int top, int bottom) {
    if (top >= 1 && top - 1 < bottom - 1 && bottom - 1 < rowCount_) {
        RegionTop = top - 1;
        RegionBottom = bottom - 1;
    } else {
        RegionTop = 0;
        RegionBottom = rowCount_ - 1;
    }
}

void TScreen::SetGraphicRendition() {
    const auto reset = [this] {
        Attribute = ResetValue();
        Reverse = false;
        Underline = false;
    };
    if (EscLength == 1) {
        reset();
        return;
    }
    // The parameters are the runs of digits; whatever stands between them separates them
    // (an empty parameter is none at all, not a 0). One pass over the text reads them all.
    int params[EscCapacity / 2 + 1];
    int count = 0;
    for (int pos = 1; pos < EscLength;) {
        if (!IsDigit(EscBuffer[pos])) {
            ++pos;
            continue;
        }
        int v = 0;
        for (; pos < EscLength && IsDigit(EscBuffer[pos]); ++pos)
            v = std::min(v * 10 + (EscBuffer[pos] - '0'), kMaxNumber);
        params[count++] = v;
    }
    for (int i = 0; i < count; ++i) {
        const int v = params[i];
        switch (v) {
        case 0: reset(); break;
        case 1: Attribute |= attr::Bright; break;
        case 4: Underline = true; break;
        case 5: Attribute |= attr::Blink; break;
        case 7: Reverse = true; break;
        case 8: Attribute = 0; break;
        case 22: Attribute &= static_cast<std::uint16_t>(~attr::Bright); break;
        case 27:
            Attribute = ResetValue();
            Reverse = false;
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
                Attribute = static_cast<std::uint16_t>((Attribute & 0xF8) | (v - 30));
            else if (v >= 40 && v <= 47)
                Attribute = static_cast<std::uint16_t>((Attribute & 0x8F) | ((v - 40) << 4));
            break;
        }
    }
}

}  // namespace norva
