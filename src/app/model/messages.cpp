// Terminal application model: the instant-message rules of the three board kinds.
#include "app/model/messages.h"

#include "app/model/boardtext.h"
#include "platform/codepage.h"

namespace norva {
namespace {

using namespace msgattr;

constexpr int kRowEnd = TLine::Cells;  // sender scans stop at the end of the row

// Kind 1 and 2 senders: row 0 from column 0, through column 14, up to the first space
// (or "(" when stopAtParen).
std::string TopSender(const TScreenText& s, bool stopAtParen) {
    // Only columns 0..14 are read, so a sender with no stop byte in them is cut to 15 bytes.
    std::string out;
    for (int c = 0; c <= 14; ++c) {
        const uint8_t b = s.T(0, c);
        if (b == ' ' || (stopAtParen && b == '(')) break;
        out += static_cast<char>(b);
    }
    return out;
}

bool Kind0Message(const TScreenText& s) {
    return s.A(s.Last(), 1) == YellowOnCyan && s.A(s.Last(), 18) == WhiteOnMagenta;
}
bool Kind0Chat(const TScreenText& s) {
    return Contains(s.Row(0), board::kChatQuestion) || Contains(s.Row(0), board::kBookTwoBlanks);
}
bool Kind1Message(const TScreenText& s) {
    return (s.A(0, 1) == BrightCyanOnBlue && s.A(0, 28) == BrightWhiteOnBlue) ||
           (s.A(0, 1) == CyanOnBlue && s.A(0, 28) == WhiteOnBlue);
}
bool Kind2Message(const TScreenText& s) {
    return s.A(0, 1) == BrightCyanOnBlue && s.A(0, 14) == YellowOnBlue;
}
bool TopPlain(const TScreenText& s) { return s.A(0, 1) == Plain && s.A(0, 28) == Plain; }

TFoundMessage ChatRequest(const TScreenText& s) {
    return {NonSpace(Cols(s.Row(0), 0, 10)), std::string(kChatRequestText)};
}

std::optional<TFoundMessage> DetectKind0(const TScreenText& s, TMsgWatch& w, bool& earlyExit) {
    if (Kind0Message(s)) {
        const int r = s.Last();
        int i = 0;
        while (i < kRowEnd && s.T(r, i) == ' ') ++i;
        if (i >= 10) {
            earlyExit = true;
            return std::nullopt;
        }
        int j = i;
        while (j < kRowEnd && s.T(r, j) != ' ') ++j;
        TFoundMessage m{Trim(Cols(s.Row(r), i, j - 1)), std::string(Cols(s.Row(r), j + 1, 79))};
        w.MsgArrived = true;
        w.Reset();
        return m;
    }
    if (Kind0Chat(s)) {
        w.Reset();
        return ChatRequest(s);
    }
    return std::nullopt;
}

// A top row of kinds 1 and 2 that holds no message: a plain row ends the wait, the chat
// request asks for a chat, anything else keeps waiting.
std::optional<TFoundMessage> WithoutMessage(const TScreenText& s, TMsgWatch& w) {
    if (TopPlain(s)) {
        w.Reset();
        return std::nullopt;
    }
    if (Contains(s.Row(0), board::kChat)) {
        w.Reset();
        return ChatRequest(s);
    }
    return std::nullopt;
}

std::optional<TFoundMessage> DetectKind1(const TScreenText& s, TMsgWatch& w) {
    if (Kind1Message(s)) {
        // p is the first ')' in columns 10..30 of row 0, or 30 when there is none. The text starts
        // two columns after it (')' at 20 -> column 22, none -> 32), except that a ')' at 28
        // starts it at column 10.
        int p = 30;
        for (int c = 10; c <= 30; ++c)
            if (s.T(0, c) == ')') {
                p = c;
                break;
            }
        const int start = p == 28 ? 10 : p + 2;
        TFoundMessage m{Trim(TopSender(s, true)), std::string(Cols(s.Row(0), start, 79))};
        w.MsgArrived = true;
        w.Reset();
        return m;
    }
    return WithoutMessage(s, w);
}

std::optional<TFoundMessage> DetectKind2(const TScreenText& s, TMsgWatch& w) {
    if (Kind2Message(s)) {
        TFoundMessage m{Trim(TopSender(s, true)), {}};
        // Message rows run from row 1 up to the last row, while the diagonal cell (r, r) is not
        // Plain. They are trimmed and joined by CR.
        for (int r = 1; r <= s.Last() && s.A(r, r) != Plain; ++r) {
            if (r > 1) m.Text += '\r';
            m.Text += Trim(s.Row(r));
        }
        w.MsgArrived = true;
        w.Reset();
        return m;
    }
    return WithoutMessage(s, w);
}

}  // namespace

void CountBell(TMsgWatch& w) {
    // BellCount rises only when a chunk was counted since the last bell. ChunksSinceBell is zeroed
    // either way, so the second of two bells with nothing counted between them adds nothing.
    if (w.ChunksSinceBell > 0) ++w.BellCount;
    w.ChunksSinceBell = 0;
    w.MsgPending = true;
}

std::optional<TFoundMessage> DetectIncomingMessage(const TScreenText& s, TBoardKind kind, TMsgWatch& w) {
    std::optional<TFoundMessage> m;
    // Only DetectKind0 sets earlyExit. Other detects nothing but still gets CommonEnding.
    bool earlyExit = false;
    switch (kind) {
    case TBoardKind::Maple: m = DetectKind0(s, w, earlyExit); break;
    case TBoardKind::Firebird: m = DetectKind1(s, w); break;
    case TBoardKind::Smth: m = DetectKind2(s, w); break;
    case TBoardKind::Other: break;
    }
    if (!earlyExit) w.CommonEnding();
    return m;
}

std::string_view ReplyKeyText(int replyKey) {
    switch (replyKey) {
    // 0 gives Ctrl-R, 2 gives no prefix, and any other value gives Ctrl-Z.
    case 0: return "\x12";
    case 2: return "";
    default: return "\x1A";
    }
}

std::vector<TSendStep> AutoReply(const TScreenText& s, TBoardKind kind, int replyKey, std::string& replyText,
                                 TMsgWatch& w, TReplyMemo& memo, int64_t nowMs) {
    // An empty reply text is replaced in the caller's own string, so later calls see the default.
    if (replyText.empty()) replyText = board::kDefaultReply;
    std::vector<TSendStep> out;
    const std::string answer = std::string(ReplyKeyText(replyKey)) + replyText + "\r\r";
    // Answers sender, or does what the kind does for a repeat within 10 s.
    auto answerSender = [&](const std::string& sender, std::string_view repeat) {
        if (sender != memo.LastSender) {
            memo.LastSender = sender;
            memo.LastMs = nowMs;
            out.push_back({0, answer});
        } else if ((nowMs - memo.LastMs) / 1000 > 10) {
            memo.LastMs = nowMs;
            out.push_back({10, answer});
        } else if (!repeat.empty()) {
            out.push_back({0, std::string(repeat)});
        }
        w.Reset();
    };
    // A top row matching no known form is met with Ctrl-C and counted in BellCount.
    auto ctrlC = [&] {
        out.push_back({0, "\x03"});
        ++w.BellCount;
    };
    switch (kind) {
    case TBoardKind::Maple:
        if (Kind0Message(s)) {
            answerSender(NonSpace(Cols(s.Row(s.Last()), 0, 10)), "");
        } else if (Kind0Chat(s)) {
            // A Maple chat request is answered with "n" CR, the reply text and CR, and then one
            // more CR in a second step.
            out.push_back({20, "n\r" + replyText + "\r"});
            out.push_back({0, "\r"});
            w.Reset();
        }
        break;
    case TBoardKind::Firebird:
        if (Kind1Message(s)) {
            answerSender(TopSender(s, true), "\r\r");
        } else if (TopPlain(s)) {
            w.Reset();
        } else if (Contains(s.Row(0), board::kChat)) {
            out.push_back({0, "n\r"});
            w.Reset();
        } else {
            ctrlC();
        }
        break;
    case TBoardKind::Smth:
        if (Kind2Message(s)) {
            answerSender(Trim(TopSender(s, false)), "\r\r");
        } else if (BeginsWith(s.Row(0), board::kYouWantTo) && Contains(s.Row(0), board::kChat)) {
            out.push_back({0, "n\r"});
            w.Reset();
        } else {
            ctrlC();
        }
        break;
    case TBoardKind::Other: break;
    }
    // Unlike detection, CommonEnding runs after every auto-reply, Other included.
    w.CommonEnding();
    return out;
}

namespace {

std::optional<TFoundMessage> Recorded(std::string receiver, std::string text) {
    // An empty text means nothing was captured. The receiver may be empty, as in Kind 1 with the
    // caret on row 0.
    if (text.empty()) return std::nullopt;
    return TFoundMessage{std::move(receiver), std::move(text)};
}

std::optional<TFoundMessage> OutgoingKind0(const TScreenText& s, int c) {
    const int L = s.Rows() - 2;
    // Only row Rows() - 2 with these attributes, and a caret row of 22, counts. '[' is sought in
    // columns 0..6 (6 when absent) and ']' from there to 16 (16 when absent); the receiver lies
    // between them and the text after ']'.
    if (s.A(L, 1) != Plain || s.A(L, 18) != ReverseWhite || c != 22) return std::nullopt;
    int p = 6;
    for (int i = 0; i <= 6; ++i)
        if (s.T(L, i) == '[') {
            p = i;
            break;
        }
    int q = 16;
    for (int i = p + 1; i <= 16; ++i)
        if (s.T(L, i) == ']') {
            q = i;
            break;
        }
    return Recorded(NonSpace(Cols(s.Row(L), p + 1, q - 1)), Trim(Cols(s.Row(L), q + 1, 79)));
}

std::optional<TFoundMessage> OutgoingKind1(const TScreenText& s, int c) {
    if (c > 2 || !(Contains(s.Row(1), board::kSendMessageTo) || Contains(s.Row(1), board::kReplyMessageTo)))
        return std::nullopt;
    auto firstWordChar = [&](int last) {
        for (int i = 0; i <= last; ++i)
            if (IsWordChar(s.T(1, i))) return i;
        return last;
    };
    // The caret row picks the form. Row 2 takes the receiver's word from row 1 and the text from
    // row 2. Row 1 takes the receiver up to ':' (column 30 at most) and the text after it. Row 0
    // takes only the text from column 7.
    if (c == 2) {
        const int i = firstWordChar(10);
        int q = i + 1;
        while (q < 20 && IsWordChar(s.T(1, q))) ++q;
        return Recorded(NonSpace(Cols(s.Row(1), i, q - 1)), Trim(Cols(s.Row(2), 7, 79)));
    }
    if (c == 1) {
        const int i = firstWordChar(16);
        int q = i + 1;
        while (q < 30 && s.T(1, q) != ':') ++q;
        return Recorded(NonSpace(Cols(s.Row(1), i, q - 1)), Trim(Cols(s.Row(1), q + 1, 79)));
    }
    return Recorded({}, Trim(Cols(s.Row(1), 7, 79)));
}

// How many of columns 0..79 of a row carry the word a.
int CountAttr(const TScreenText& s, int r, uint16_t a) {
    int n = 0;
    for (int c = 0; c <= 79; ++c) n += s.A(r, c) == a;
    return n;
}

std::optional<TFoundMessage> OutgoingKind2(const TScreenText& s, int c) {
    if (BeginsWith(s.Row(1), board::kSendMessageToColon)) {
        // With the send prompt on row 1, a caret on the bottom row gives nothing. Otherwise, the
        // first confirm row whose column 44 is not 'n' or 'N' closes the text, and rows 2 up to it
        // are joined by CR.
        if (c == s.Rows() - 1) return std::nullopt;
        for (int r = 2; r <= s.Last(); ++r) {
            const uint8_t answer = s.T(r, 44);
            if (!BeginsWith(s.Row(r), board::kConfirmSend) || answer == 'n' || answer == 'N') continue;
            std::string text;
            for (int k = 2; k <= r - 1; ++k) {
                if (k > 2) text += '\r';
                text += Trim(s.Row(k));
            }
            return Recorded(Trim(Cols(s.Row(1), 9, 24)), text);
        }
        return std::nullopt;
    }
    // Answering a received message: the board shows it in bright white on blue, then a
    // " 第 ... 回復" row, then the answer being typed.
    std::string receiver;
    // The receiver is row 0 up to its first space, at most 13 bytes.
    for (int i = 0; i <= 12 && s.T(0, i) != ' '; ++i) receiver += static_cast<char>(s.T(0, i));
    int start = -1;
    // In rows 1 up to the caret, whole rows of BrightWhiteOnBlue are skipped. A row that only
    // starts with that attribute ends the capture, and the first reply row marks where the answer
    // begins.
    for (int r = 1; r <= c; ++r) {
        const int n = CountAttr(s, r, BrightWhiteOnBlue);
        if (n == 80) continue;
        if (s.A(r, 0) == BrightWhiteOnBlue) return std::nullopt;
        if (Contains(s.Row(r), board::kReplyWord) && BeginsWith(s.Row(r), board::kNumberPrefix)) {
            start = r;
            break;
        }
    }
    if (start < 0) return std::nullopt;
    std::string text;
    for (int r = start + 1; r <= c; ++r) {
        const bool whole = CountAttr(s, r, BrightWhiteOnBlack) == 80;
        // Each answer row up to the caret must be wholly BrightWhiteOnBlack or not start with it.
        // The rows are trimmed and joined by CR.
        if (!whole && s.A(r, 0) == BrightWhiteOnBlack) return std::nullopt;
        text += Trim(s.Row(r));
        if (r != c) text += '\r';
    }
    if (receiver.empty()) return std::nullopt;
    return Recorded(receiver, text);
}

}  // namespace

std::optional<TFoundMessage> CaptureOutgoingMessage(const TScreenText& s, TBoardKind kind, int caretRow) {
    switch (kind) {
    case TBoardKind::Maple: return OutgoingKind0(s, caretRow);
    case TBoardKind::Firebird: return OutgoingKind1(s, caretRow);
    case TBoardKind::Smth: return OutgoingKind2(s, caretRow);
    case TBoardKind::Other: break;
    }
    return std::nullopt;
}

TMsgLog MakeMsgEntry(bool incoming, std::string_view sender, std::string_view text, const QDateTime& now) {
    TMsgLog e;
    e.Incoming = incoming;
    e.Time = now;
    e.Sender = sender;  // cut to 20 bytes
    e.Text = std::string(text);
    e.Saved = false;
    return e;
}

std::string MessageNoticeTitle(std::string_view sender) {
    return std::string(sender) + std::string(board::kSentYou);
}

std::string MessageNoticeText(std::string_view text) {
    if (text.size() <= 240) return std::string(text);
    // Cut where a character ends: a lead byte takes its trail byte with it.
    size_t cut = 0;
    // For example, a lead byte at 239 would end its pair at 241, so the cut stays at 239, and 239
    // bytes plus "......" are shown.
    while (cut < 240) {
        const size_t step = IsLeadByte(static_cast<unsigned char>(text[cut])) && cut + 1 < text.size() ? 2 : 1;
        if (cut + step > 240) break;
        cut += step;
    }
    return std::string(text.substr(0, cut)) + "......";
}

}  // namespace norva
