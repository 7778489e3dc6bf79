// The sender's window while streaming: how far it runs ahead of the receiver's
// acknowledgements and what it does when they stop.
#include <gtest/gtest.h>

#include <algorithm>

#include "wire.h"

namespace norva::test {
namespace {

int Count(const std::string& s, const std::string& what) {
    int n = 0;
    for (auto at = s.find(what); at != std::string::npos; at = s.find(what, at + 1)) ++n;
    return n;
}

// A sender in its data phase with a 64 KiB window (a block in four asks), a clock of its
// own and a link that takes everything at once.
struct Streaming {
    Sender s;
    std::int64_t now = 1000;
    explicit Streaming(std::size_t size, std::int64_t window = 65536) : s(size) {
        s.w.core.NowMs = [this] { return now; };
        s.w.core.Backlog = [] { return std::int64_t{0}; };
        s.w.Tune([&](TZModemSettings& t) {
            t.BlocksPerTick = 1000;
            t.StreamWindow = window;
        });
        s.Header(ZRPOS, 0);
        s.w.Take();
    }
    std::int64_t Pos() const { return s.w.core.TxPos(); }
    // Ticks (10 ms apart) for the given time; returns what went out.
    std::string Run(int ms) {
        for (int t = 0; t <= ms; t += 10) {
            s.w.core.SendTimer();
            now += 10;
        }
        return s.w.Take();
    }
};

TEST(SenderWindow, RunsAheadOfTheAcknowledgementsByTheWindow) {
    Streaming z(1 << 20);
    std::string sent = z.Run(0);
    EXPECT_EQ(z.Pos(), 65536) << "the window is full";
    EXPECT_EQ(Count(sent, "\x18j"), 4) << "every fourth block asks for an acknowledgement";
    EXPECT_EQ(Count(sent, "\x18i"), 12);
    EXPECT_EQ(z.Run(400), "") << "nothing more before an acknowledgement";
    // An acknowledgement opens the window at once, without waiting for a tick.
    z.s.Header(ZACK, 32768);
    EXPECT_EQ(z.Pos(), 32768 + 65536);
    // Positions outside what was sent and not yet acknowledged move nothing.
    for (std::uint32_t stale : {std::uint32_t{16384}, std::uint32_t{32768}, std::uint32_t{200000}}) {
        z.s.Header(ZACK, stale);
        EXPECT_EQ(z.Pos(), 32768 + 65536) << stale;
    }
    while (z.s.w.core.State() == kTxData) {
        z.s.Header(ZACK, static_cast<std::uint32_t>(z.Pos()));
        z.Run(0);
    }
    EXPECT_EQ(z.s.w.core.State(), kTxEofSent);
    EXPECT_EQ(z.Pos(), 1 << 20);
    // The answer to the last block that asked is not a request for the end of file again.
    z.s.w.Take();
    z.s.Header(ZACK, 1 << 20);
    EXPECT_EQ(z.s.w.Take().find("*\x18"), std::string::npos) << "ZEOF sent again";
    z.s.Header(ZNAK, 0);
    EXPECT_NE(z.s.w.Take().find("*\x18"), std::string::npos) << "ZNAK asks for ZEOF again";
}

// When the answers stop: a receiver that has answered before may have lost one, so a
// block asks again every so often; one that never answered does not know ZCRCQ, and
// the upload streams on without the window until an answer comes after all; one that
// falls silent for good ends the upload.
TEST(SenderWindow, WhenTheAnswersStop) {
    struct Case {
        const char* label;
        bool answeredOnce;
        int waitMs;
        std::int64_t posAfter;  // after the wait
        bool active;
    } cases[] = {
        {"answered_before_short_wait", true, 400, 16384 + 65536, true},
        {"answered_before_probe", true, 510, 16384 + 65536 + 4096, true},
        {"answered_before_two_probes", true, 1020, 16384 + 65536 + 2 * 4096, true},
        {"never_answered_short_wait", false, 2900, 65536, true},
        {"never_answered_streams_on", false, 3100, 1 << 20, true},
        {"silent_for_good", true, 31000, -1, false},
    };
    for (const auto& c : cases) {
        Streaming z(1 << 20);
        z.s.w.Tune([](TZModemSettings& t) { t.InactivityMs = 30000; });
        z.Run(0);
        if (c.answeredOnce) z.s.Header(ZACK, 16384);
        z.s.w.Take();
        std::string sent = z.Run(c.waitMs);
        z.s.w.core.CheckTimeout();
        EXPECT_EQ(z.s.w.core.Active(), c.active) << c.label;
        if (!c.active) {
            EXPECT_EQ(z.s.w.core.Outcome(), TZModemOutcome::Failed) << c.label;
            continue;
        }
        EXPECT_EQ(z.Pos(), c.posAfter) << c.label;
        if (c.answeredOnce) {
            EXPECT_EQ(Count(sent, "\x18i"), 0) << c.label << ": a block past the window that does not ask";
            EXPECT_EQ(Count(sent, "\x18j"), static_cast<int>((c.posAfter - 16384 - 65536) / 4096)) << c.label;
        }
        if (c.posAfter == 1 << 20) {
            EXPECT_EQ(z.s.w.core.State(), kTxEofSent) << c.label;
            EXPECT_EQ(Count(sent, "\x18j"), 0) << c.label << ": still asking";
        }
    }
    // A late answer brings the window back.
    Streaming z(4 << 20);
    z.s.w.Tune([](TZModemSettings& t) { t.BlocksPerTick = 16; });
    z.Run(3010);
    std::int64_t streamed = z.Pos();
    EXPECT_GT(streamed, 65536 + 4096);
    z.s.Header(ZACK, 65536);
    EXPECT_EQ(z.Run(100), "") << "the window did not come back";
    EXPECT_EQ(z.Pos(), streamed);
    z.s.Header(ZACK, static_cast<std::uint32_t>(streamed));
    EXPECT_EQ(z.Pos(), streamed + 65536);
    EXPECT_EQ(Count(z.s.w.Take(), "\x18j"), 4);
}

}  // namespace
}  // namespace norva::test
