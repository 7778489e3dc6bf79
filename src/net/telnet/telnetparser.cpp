// Telnet client core: command parser, option answers and sub-negotiation replies.
#include "net/telnet/telnetparser.h"

#include <cstring>

namespace norva {

using namespace telnet;

// Sets every option state on both sides to -1 (nothing asked yet), so the first request of each
// kind always gets an answer, whatever an earlier link agreed.
void TTelnetParser::Reset() {
    iacSeen_ = false;
    pendingVerb_ = 0;
    inSubNeg_ = false;
    subNegOverflow_ = false;
    subNegBytes_.clear();
    serverBinary_ = false;
    std::memset(ours_, -1, sizeof ours_);
    std::memset(his_, -1, sizeof his_);
}

// Outside a command, plain data up to the next IAC is copied in one move, and a doubled IAC is
// folded to one byte. Everything else goes through ReceiveByte one byte at a time. Copying in
// place is possible because w never passes p. For example, "ab\xFF\xFFc" yields "ab\xFFc" and
// returns 4.
size_t TTelnetParser::Feed(const char* p, size_t n, char* out) {
    const char* end = p + n;
    char* w = out;
    while (p < end) {
        if (!iacSeen_ && !pendingVerb_ && !inSubNeg_) {
            // Plain data up to the next IAC moves in one piece.
            const void* hit = std::memchr(p, IAC, end - p);
            const char* stop = hit ? static_cast<const char*>(hit) : end;
            if (w != p) std::memmove(w, p, stop - p);
            w += stop - p;
            p = stop;
            if (p == end) break;
            // A lone IAC as the chunk's last byte falls through to ReceiveByte, which sets
            // iacSeen_, so the command carries over into the next Feed call.
            if (p + 1 < end && uint8_t(p[1]) == IAC) {   // a doubled 0xFF: one data byte
                *w++ = char(IAC);
                p += 2;
                continue;
            }
        }
        uint8_t b = static_cast<uint8_t>(*p++);
        if (ReceiveByte(b)) *w++ = char(b);
    }
    return w - out;
}

// Grows out by n first, since the data never exceeds its input, then shrinks it to the count the
// other overload returns.
void TTelnetParser::Feed(const char* p, size_t n, std::string& out) {
    size_t at = out.size();
    out.resize(at + n);
    out.resize(at + Feed(p, n, out.data() + at));
}

bool TTelnetParser::ReceiveByte(uint8_t b) {
    // The byte after WILL, WONT, DO or DONT is the option number, and it is consumed here.
    if (pendingVerb_) {
        uint8_t verb = pendingVerb_;
        pendingVerb_ = 0;
        subNegBytes_.clear();
        AnswerOption(verb, b);
        return false;
    }
    // Every byte up to the first SE is kept, including the IAC before it. Once SubNegLimit is
    // reached, the buffer is emptied and the flag set, so the sub-negotiation is skipped when its
    // SE arrives.
    if (inSubNeg_) {
        if (b == SE) {
            inSubNeg_ = false;
            if (!subNegOverflow_) NegotiateSubOption();
            subNegOverflow_ = false;
            subNegBytes_.clear();
        } else if (subNegBytes_.size() < SubNegLimit) {
            subNegBytes_ += char(b);
        } else {
            subNegOverflow_ = true;   // dropped whole at its SE
            subNegBytes_.clear();
        }
        return false;
    }
    if (iacSeen_) {
        iacSeen_ = false;
        switch (b) {
        case EOR:
            if (OnEndOfRecord) OnEndOfRecord();
            break;
        case SB:
            inSubNeg_ = true;
            subNegOverflow_ = false;
            subNegBytes_.clear();
            break;
        case WILL:
        case WONT:
        case DO:
        case DONT: pendingVerb_ = b; break;
        // IAC IAC is a literal 0xFF data byte.
        case IAC: return true;
        default: break;   // NOP, DM, BRK, IP, AO, AYT, EC, EL, GA, a stray SE
        }
        return false;
    }
    if (b == IAC) {
        iacSeen_ = true;
        return false;
    }
    return true;
}

void TTelnetParser::SendOption(uint8_t verb, uint8_t option) {
    const char s[3] = {char(IAC), char(verb), char(option)};
    SendBytes(std::string_view(s, 3));
}

std::string TTelnetParser::SubOption(uint8_t option, std::string_view data) {
    std::string s{char(IAC), char(SB), char(option)};
    s += data;
    s += char(IAC);
    s += char(SE);
    return s;
}

// Each size goes as its low 16 bits, high byte first. For example, cols 132 and rows 50 give 00 84
// 00 32.
std::string TTelnetParser::NawsSubOption(int32_t cols, int32_t rows) {
    const char d[4] = {char((cols >> 8) & 0xff), char(cols & 0xff), char((rows >> 8) & 0xff),
                       char(rows & 0xff)};
    return SubOption(OPT_NAWS, std::string_view(d, 4));
}

void TTelnetParser::AnswerOption(uint8_t verb, uint8_t option) {
    // DO and DONT concern our side, WILL and WONT the host's. For example, a first DO ECHO finds
    // ours_[1] at -1, not 1, so it is answered; a repeat finds 1 and returns.
    const bool onOurSide = verb == DO || verb == DONT;
    const int8_t wanted = (verb == DO || verb == WILL) ? 1 : 0;
    int8_t& state = onOurSide ? ours_[option] : his_[option];
    if (state == wanted) {
        // Asked again for what is already so: nothing to answer, except that a host
        // asking for the window size again gets the size (not another WILL).
        if (option == OPT_NAWS && verb == DO && Settings.DoNaws)
            SendBytes(NawsSubOption(Settings.Cols, Settings.Rows));
        return;
    }
    state = wanted;
    switch (option) {
    case OPT_BINARY:
        if (verb == WILL) {
            serverBinary_ = true;
            SendOption(DO, OPT_BINARY);
        } else if (verb == WONT) {
            serverBinary_ = false;
        }
        return;
    case OPT_ECHO:
        // The reply follows LocalEcho alone, whichever verb came.
        SendOption(Settings.LocalEcho ? WILL : WONT, OPT_ECHO);
        if (OnLocalEcho) OnLocalEcho();
        return;
    case OPT_SGA:
        if (verb == WILL) SendOption(DO, OPT_SGA);
        return;
    case OPT_SENDLOC:
        if (verb == DO) {
            SendOption(WILL, OPT_SENDLOC);
            if (OnSendLoc) OnSendLoc();
            SendBytes(SubOption(OPT_SENDLOC, Settings.Location));
        }
        return;
    case OPT_TTYPE:
    case OPT_EOR:
        if (verb == DO) SendOption(WILL, option);
        return;
    case OPT_NAWS:
        // With the size offered, the owner sends WILL and the size. Any other case (DONT, or
        // DoNaws off) turns the offer off for good and refuses.
        if (verb == DO && Settings.DoNaws) {
            if (OnNawsRequested) OnNawsRequested();
        } else {
            Settings.DoNaws = false;
            SendOption(WONT, OPT_NAWS);
        }
        return;
    // Options not handled above are refused: WILL gets DONT, and every other verb gets WONT.
    default: SendOption(verb == WILL ? DONT : WONT, option); return;
    }
}

void TTelnetParser::NegotiateSubOption() {
    // Byte 0 is the option. For TERMINAL-TYPE, byte 1 equal to 1 is the host's request, and the
    // reply starts with 0 followed by the type text.
    if (subNegBytes_.empty()) return;
    uint8_t opt = uint8_t(subNegBytes_[0]);
    if (opt == OPT_TTYPE && subNegBytes_.size() >= 2 && subNegBytes_[1] == 1) {
        if (OnTermType) OnTermType();
        std::string d(1, '\0');
        d += Settings.TermType;
        SendBytes(SubOption(OPT_TTYPE, d));
    } else if (opt == OPT_NAWS) {
        SendBytes(NawsSubOption(Settings.Cols, Settings.Rows));
    }
}

}  // namespace norva
