// Shared views: SGR encoding of attribute words.
#include "shared/sgr.h"

namespace norva {
namespace {

void AppendNumber(std::string& s, int n) { s += std::to_string(n); }

// Compared unsigned so Big5 bytes are not taken for blanks.
void TrimTrailingBlanks(std::string& s) {
    while (!s.empty() && static_cast<unsigned char>(s.back()) <= 0x20) s.pop_back();
}

}  // namespace

void AppendSgr(std::string& out, uint16_t word, SgrState& st, bool underline) {
    const bool wantBlink = (word & 0x80) != 0;
    const bool wantBold = (word & 0x08) != 0;
    const int b = (word >> 4) & 7;
    const int f = word & 7;

    std::string p = "\x1b[";
    bool reset = false;
    // Turning attributes on needs no reset: only those not yet on are added.
    if (wantBlink && wantBold) {
        if (!st.bold && !st.blink)
            p += "5;1;";
        else if (!st.bold)
            p += "1;";
        else if (!st.blink)
            p += "5;";
        st.bold = st.blink = true;
    } else if (wantBlink) {
        // SGR 0 is the only off switch written, so dropping bold clears everything and the
        // background must be sent again.
        if (st.bold) {
            p += "0;5;";  // bold has to go off: reset, then blink and the colours again
            reset = true;
        } else if (!st.blink) {
            p += "5;";
        }
        st.blink = true;
        st.bold = false;
    } else if (wantBold) {
        if (st.blink) {
            p += "0;1;";
            reset = true;
        } else if (!st.bold) {
            p += "1;";
        }
        st.bold = true;
        st.blink = false;
    } else {
        if (st.bold || st.blink) {
            p += "0;";
            reset = true;
        }
        st.bold = st.blink = false;
    }

    // With both colours set, the background goes out only when it changed or a reset cleared it;
    // the foreground always goes out.
    if (b != 0 && f != 0) {
        if (b != st.bg || reset) {
            AppendNumber(p, 40 + b);
            p += ';';
        }
        AppendNumber(p, 30 + f);
        p += 'm';
    } else if (f == 0) {
        AppendNumber(p, 40 + b);
        p += ";30m";
    } else {
        if (st.bg != 0) p += "40";
        // When no "40" was added, this drops the separator left after the attribute codes, so ESC
        // "[0;" becomes ESC "[0".
        if (p.back() == ';') p.pop_back();
        if (reset || f != st.fg) {
            if (p.back() != '[') p += ';';
            AppendNumber(p, 30 + f);
            p += 'm';
        } else if (p == "\x1b[") {
            p.clear();
        } else {
            p += 'm';
        }
    }
    st.bg = static_cast<uint8_t>(b);
    st.fg = static_cast<uint8_t>(f);

    // The default rendition is written as the short reset: from bg 4 fg 3, word 7 builds ESC
    // "[40;37m", which becomes ESC "[m". st.bg is already updated, so ESC "[37m" over a kept
    // non-black background stays.
    if (!st.blink && !st.bold && (p == "\x1b[40;37m" || (p == "\x1b[37m" && st.bg == 0)))
        p = "\x1b[m";
    // ESC "[m" restores the terminal defaults, so the state does too.
    if (p == "\x1b[m") st = SgrState{};
    if (underline) out += "\x1b[4m";
    out += p;
}

std::string BuildSgr(uint16_t word, SgrState& state, bool underline) {
    std::string out;
    AppendSgr(out, word, state, underline);
    return out;
}

std::string EncodeColorLine(std::string_view text, const uint16_t* words, std::size_t start,
                            std::size_t end, TrimTail trim, uint16_t underlineBit) {
    if (end > text.size()) end = text.size();
    if (start > end) start = end;
    std::string out;
    size_t i = start;
    while (i < end && words[i] == 7) ++i;
    out.append(text.substr(start, i - start));
    if (i == end) {
        TrimTrailingBlanks(out);
        return out;
    }
    SgrState st;
    while (i < end) {
        const uint16_t w = words[i];
        size_t j = i + 1;
        while (j < end && words[j] == w) ++j;
        AppendSgr(out, w, st, underlineBit != 0 && (w & underlineBit) != 0);
        out.append(text.substr(i, j - i));
        i = j;
    }
    // Trailing blanks are kept while a background colour is on, since they are visible.
    if (trim == TrimTail::WhenBgOff && st.bg == 0) TrimTrailingBlanks(out);
    out += "\x1b[m";
    return out;
}

}  // namespace norva
