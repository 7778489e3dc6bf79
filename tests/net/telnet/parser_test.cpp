// Telnet parser: answers, data and events for each input, the same for every split of it.
#include "net/telnet/telnetparser.h"
#include "netpeers.h"

#include <gtest/gtest.h>

using namespace norva;
using peers::Bytes;

namespace {

// The option numbers in the cases are raw values: 0 binary, 1 echo, 3 go-ahead, 23 location, 24
// terminal type and 31 window size, as the case names pair them.
constexpr int IAC = 255, DONT = 254, DO = 253, WONT = 252, WILL = 251, SB = 250, SE = 240;

// Everything one run shows. The defaulted == compares every field, so any difference in answers,
// data, events or the final flags fails a case.
struct Outcome {
    // The '|' after each Send call lets one six-byte call be told apart from two three-byte calls.
    std::string sent;     // answers, each followed by '|'
    std::string data;
    // Letters are appended in the order the callbacks fire, so the order is compared too.
    std::string events;   // E eor, L location, T termtype, C echo, N naws wanted
    // These defaults match a parser that was never told to drop the window size. Cases written
    // with only three fields expect doNaws true and binary false.
    bool doNaws = true;
    bool binary = false;
    bool operator==(const Outcome&) const = default;
};

// gtest prints this on a mismatch. Printable ASCII is shown as is and every other byte as <n>. '|'
// also shows as <124>.
std::ostream& operator<<(std::ostream& os, const Outcome& o) {
    auto hex = [](const std::string& s) {
        std::string h;
        for (unsigned char c : s) h += (c >= 32 && c < 127 && c != '|') ? std::string(1, c) : "<" + std::to_string(c) + ">";
        return h;
    };
    return os << "sent=" << hex(o.sent) << " data=" << hex(o.data) << " events=" << o.events
              << " naws=" << o.doNaws << " binary=" << o.binary;
}

struct Settings {
    bool localEcho = false;
    bool doNaws = true;
};

// Feeds the input in the given pieces.
Outcome Feed(const std::string& in, const std::vector<size_t>& cuts, Settings st) {
    TTelnetParser p;
    Outcome o;
    p.Settings.LocalEcho = st.localEcho;
    p.Settings.DoNaws = st.doNaws;
    p.Send = [&](std::string_view b) { o.sent += std::string(b) + "|"; };
    p.OnEndOfRecord = [&] { o.events += 'E'; };
    p.OnSendLoc = [&] { o.events += 'L'; };
    p.OnTermType = [&] { o.events += 'T'; };
    p.OnLocalEcho = [&] { o.events += 'C'; };
    p.OnNawsRequested = [&] { o.events += 'N'; };
    size_t at = 0;
    for (size_t cut : cuts) {
        // The parser keeps its state between calls, so a command cut across pieces must still be
        // put together. Decoded text is appended to o.data.
        p.Feed(in.data() + at, cut - at, o.data);
        at = cut;
    }
    p.Feed(in.data() + at, in.size() - at, o.data);
    // This is read back after feeding, because a refused or declined window size clears it (doNaws
    // ends false in those cases).
    o.doNaws = p.Settings.DoNaws;
    o.binary = p.ServerBinary();
    return o;
}

struct Case {
    const char* name;
    std::string in;
    Settings settings;
    Outcome want;
};

std::string S(std::initializer_list<int> v) { return Bytes(v); }

// big makes the sub-negotiation in the over-long case about 2000 bytes, far past any real
// terminal-type reply.
std::vector<Case> Cases() {
    std::string big(2000, 'x');
    // Each want.sent lists answers in the order sent. For example, DO 31 with default settings
    // sends nothing and raises N, but with doNaws off it answers WONT 31 and ends with doNaws
    // false.
    return {
        {"doubled IAC is one data byte", "a" + S({IAC, IAC}) + "b", {}, {"", "a\xff" "b", ""}},
        {"commands without options are dropped", S({IAC, 241, 'x', IAC, 244, IAC, 249, IAC, SE}), {}, {"", "x", ""}},
        {"bytes 244..249 outside a command are data", S({244, 249, 'z'}), {}, {"", S({244, 249, 'z'}), ""}},
        {"terminal type asked and sent",
         S({IAC, DO, 24, IAC, SB, 24, 1, IAC, SE}),
         {},
         {S({IAC, WILL, 24}) + "|" + S({IAC, SB, 24, 0}) + "VT100" + S({IAC, SE}) + "|", "", "T"}},
        {"location offered and sent",
         S({IAC, DO, 23}),
         {},
         {S({IAC, WILL, 23}) + "|" + S({IAC, SB, 23}) + "TNCNX" + S({IAC, SE}) + "|", "", "L"}},
        {"echo refused both ways", S({IAC, WILL, 1, IAC, DO, 1}), {}, {S({IAC, WONT, 1}) + "|" + S({IAC, WONT, 1}) + "|", "", "CC"}},
        {"echo accepted with local echo", S({IAC, WILL, 1}), {true, true}, {S({IAC, WILL, 1}) + "|", "", "C"}},
        {"window size wanted", S({IAC, DO, 31}), {}, {"", "", "N"}},
        {"window size wanted but not offered", S({IAC, DO, 31}), {false, false}, {S({IAC, WONT, 31}) + "|", "", "", false}},
        {"window size refused by host", S({IAC, DONT, 31}), {}, {S({IAC, WONT, 31}) + "|", "", "", false}},
        {"host sends its NAWS", S({IAC, SB, 31, 0, 1, 0, 2, IAC, SE}), {}, {S({IAC, SB, 31, 0, 80, 0, 24, IAC, SE}) + "|", "", ""}},
        {"unknown option", S({IAC, WILL, 5, IAC, DO, 5, IAC, WONT, 5, IAC, DONT, 5}), {},
         {S({IAC, DONT, 5}) + "|" + S({IAC, WONT, 5}) + "|" + S({IAC, WONT, 5}) + "|" + S({IAC, WONT, 5}) + "|", "", ""}},
        {"binary and go-ahead", S({IAC, WILL, 0, IAC, DO, 0, IAC, WILL, 3, IAC, DO, 3}), {},
         {S({IAC, DO, 0}) + "|" + S({IAC, DO, 3}) + "|", "", "", true, true}},
        {"binary withdrawn", S({IAC, WILL, 0, IAC, WONT, 0}), {}, {S({IAC, DO, 0}) + "|", "", "", true, false}},
        {"only DO of 23..25 is answered", S({IAC, WILL, 24, IAC, WONT, 23, IAC, DONT, 25, IAC, DO, 25}), {}, {S({IAC, WILL, 25}) + "|", "", ""}},
        {"empty sub-negotiation", S({IAC, SB, SE, 'k'}), {}, {"", "k", ""}},
        {"end of record", S({'a', IAC, 239, 'b'}), {}, {"", "ab", "E"}},
        {"bare SE ends a sub-negotiation", S({IAC, SB, 24, 1, SE, 'q'}), {},
         {S({IAC, SB, 24, 0}) + "VT100" + S({IAC, SE}) + "|", "q", "T"}},
        {"over-long sub-negotiation is dropped", S({IAC, SB, 24, 1}) + big + S({IAC, SE}) + "ok", {}, {"", "ok", ""}},
        {"a request repeated for the state it set is not answered again",
         S({IAC, WILL, 3, IAC, WILL, 3, IAC, DO, 24, IAC, DO, 24, IAC, WONT, 1, IAC, DONT, 1, IAC, DONT, 1,
            IAC, WILL, 7, IAC, WILL, 7, IAC, DO, 7, IAC, DO, 7}),
         {},
         {S({IAC, DO, 3}) + "|" + S({IAC, WILL, 24}) + "|" + S({IAC, WONT, 1}) + "|" + S({IAC, WONT, 1}) + "|" +
              S({IAC, DONT, 7}) + "|" + S({IAC, WONT, 7}) + "|",
          "", "CC"}},
        {"a repeated DO NAWS gets the size again, no WILL",
         S({IAC, DO, 31, IAC, DO, 31}), {},
         {S({IAC, SB, 31, 0, 80, 0, 24, IAC, SE}) + "|", "", "N"}},
        {"a repeated DONT NAWS is not answered again",
         S({IAC, DONT, 31, IAC, DONT, 31, IAC, DO, 31, IAC, DO, 31}), {},
         {S({IAC, WONT, 31}) + "|" + S({IAC, WONT, 31}) + "|", "", "", false}},
        {"Big5 text passes", "\xa4\xa4\xa4\xe5\xf0\x40", {}, {"", "\xa4\xa4\xa4\xe5\xf0\x40", ""}},
    };
}

// Every case is run whole, then at every two-piece split, then one byte at a time, and must give
// the same Outcome each way.
TEST(TelnetParser, AnswersDataAndEventsForEverySplit) {
    for (const Case& c : Cases()) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Feed(c.in, {}, c.settings), c.want);
        // Only the over-long case is this long. It gets a single halfway split instead of about
        // 2000 split runs of 2000 bytes each.
        if (c.in.size() > 64) {
            EXPECT_EQ(Feed(c.in, {c.in.size() / 2}, c.settings), c.want);
            continue;
        }
        // k runs from 1 to size-1, so neither piece is empty.
        for (size_t k = 1; k < c.in.size(); ++k) EXPECT_EQ(Feed(c.in, {k}, c.settings), c.want) << "split at " << k;
        std::vector<size_t> each;
        for (size_t k = 1; k < c.in.size(); ++k) each.push_back(k);
        EXPECT_EQ(Feed(c.in, each, c.settings), c.want) << "one byte at a time";
    }
}

// Without Reset, the 0xF0 fed next would close the pending sub-negotiation as a bare SE and answer
// a terminal type, instead of coming out as data.
TEST(TelnetParser, ResetForgetsAHalfReadCommand) {
    TTelnetParser p;
    std::string out;
    // The bytes are IAC SB 24: a sub-negotiation opened and never closed.
    p.Feed("\xff\xfa\x18", 3, out);   // a sub-negotiation cut off by a lost link
    p.Reset();
    p.Feed("\xf0\xa4\x40", 3, out);
    EXPECT_EQ(out, "\xf0\xa4\x40");
}

// A host that acknowledges every answer (WILL with DO, DO with WILL, WONT with DONT,
// DONT with WONT): the exchange dies out after a few rounds instead of running forever.
TEST(TelnetParser, AnExchangeWithAnAcknowledgingHostEnds) {
    TTelnetParser p;
    std::string toClient = S({IAC, DO, 31, IAC, WILL, 1, IAC, WILL, 3, IAC, DO, 24, IAC, DO, 23, IAC, WILL, 0,
                              IAC, DO, 9, IAC, WILL, 9, IAC, DONT, 31});
    std::string answers;
    p.Send = [&](std::string_view b) { answers += b; };
    // This appends what the connection puts on the wire for a window-size request: WILL 31, then
    // the size sub-negotiation (the same bytes the flow tests expect from TTnCnx).
    p.OnNawsRequested = [&] { answers += S({IAC, WILL, 31}) + TTelnetParser::NawsSubOption(80, 24); };
    // Plays the host: every WILL/DO/WONT/DONT sent comes back as its opposite, and
    // sub-negotiations get no answer.
    auto acknowledge = [](const std::string& sent) {
        std::string back;
        for (size_t i = 0; i + 2 < sent.size(); ++i) {
            if (uint8_t(sent[i]) != IAC) continue;
            uint8_t v = uint8_t(sent[i + 1]);
            if (v == SB) {   // skip to the end of the sub-negotiation
                // This finds the next SE byte. The loop's ++i then steps past it.
                size_t e = sent.find(char(SE), i);
                i = e == std::string::npos ? sent.size() : e;
                continue;
            }
            uint8_t ack = v == WILL ? DO : v == DO ? WILL : v == WONT ? DONT : v == DONT ? WONT : 0;
            if (ack) back += S({IAC, ack, uint8_t(sent[i + 2])});
            i += 2;
        }
        return back;
    };
    int rounds = 0;
    std::string data;
    // The exchange runs until the host has nothing left to acknowledge. The cap of 1000 makes an
    // endless exchange fail instead of hang.
    while (!toClient.empty() && rounds < 1000) {
        answers.clear();
        p.Feed(toClient.data(), toClient.size(), data);
        toClient = acknowledge(answers);
        ++rounds;
    }
    EXPECT_LE(rounds, 4) << "the option exchange did not end";
    // Only commands were fed, so no byte may come out as data.
    EXPECT_TRUE(data.empty());
}

TEST(TelnetParser, NawsBytesAreBigEndian) {
    // Width 300 is 1*256+44, so it goes out as 1,44. Height 50 goes out as 0,50.
    EXPECT_EQ(TTelnetParser::NawsSubOption(300, 50), S({IAC, SB, 31, 1, 44, 0, 50, IAC, SE}));
}

}  // namespace

namespace {

// Random streams rich in command bytes: data never grows, every answer is a command.
TEST(TelnetParser, RandomStreamsKeepItsInvariants) {
    // A fixed seed gives the same stream on every run. next() returns bits 16..23 of a linear
    // congruential step.
    uint32_t seed = 12345;
    auto next = [&] { return seed = seed * 1103515245 + 12345, (seed >> 16) & 0xff; };
    // IAC is listed twice, so it is drawn twice as often. The rest are command bytes, option
    // numbers, one ASCII byte and one Big5 lead byte.
    const uint8_t pool[] = {255, 255, 250, 240, 251, 252, 253, 254, 24, 31, 1, 0, 'a', 0xa4};
    TTelnetParser p;
    bool bad = false;
    // Every answer must be at least three bytes and start with IAC.
    p.Send = [&](std::string_view b) { bad = bad || b.size() < 3 || uint8_t(b[0]) != 255; };
    // The same parser is used for all rounds, so commands cut at round ends are carried into the
    // next round.
    for (int round = 0; round < 2000; ++round) {
        std::string in(next() % 64, '\0');
        for (char& c : in) c = char(pool[next() % sizeof pool]);
        std::string buf = in;
        // Output is written over the input buffer itself. Returning no more bytes than were read
        // is what lets the decoding work in place.
        size_t n = p.Feed(buf.data(), buf.size(), buf.data());
        ASSERT_LE(n, in.size());
        ASSERT_FALSE(bad);
    }
}

}  // namespace
