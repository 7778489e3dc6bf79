// The streaming paths: checksum and escaping runs, data subpackets taken in runs, and
// the sender's blocks paced by what the link has not sent yet.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <random>

#include "lrzsz_peer.h"
#include "net/zmodem/zpcrc.h"
#include "net/zmodem/zpfiles.h"
#include "wire.h"

namespace norva::test {
namespace {

std::vector<std::uint8_t> AsBytes(const std::string& s) { return {s.begin(), s.end()}; }

TEST(Checksums, RunMatchesByteSteps) {
    std::vector<std::uint8_t> buf = AsBytes(RandomBytes(64, 5));
    for (std::uint32_t start : {0xFFFFFFFFu, 0x12345678u})
        for (std::size_t off = 0; off < 8; ++off)
            for (std::size_t len = 0; off + len <= 56; ++len) {
                std::uint32_t step = start;
                for (std::size_t i = 0; i < len; ++i) step = UpdCrc32(buf[off + i], step);
                ASSERT_EQ(Crc32Run(buf.data() + off, len, start), step) << off << "+" << len;
            }
}

// The run writer sends what the byte writer sends, for every setting that changes it.
TEST(Escaping, RunMatchesByteSteps) {
    std::string text = HostileBytes(700) + "@\r@\x8d" "a\r\xc0\r@@\r\xff\xff";
    for (int v = 0; v < 256; ++v) text.push_back(static_cast<char>(v));
    // Long runs of plain bytes with the bytes that matter at every offset of a run, and
    // "@" CR across the end of one.
    text += RandomBytes(4096, 9) + std::string(15, 'a') + "@\r" + std::string(30, 'b') + "@" + std::string(16, 'c') +
            "\r" + std::string(47, 'd') + "@\x8d";
    std::vector<std::uint8_t> data = AsBytes(text);
    for (bool telnet : {false, true})
        for (bool escCtl : {false, true})
            for (bool doubleIac : {false, true})
                for (std::uint8_t before : {std::uint8_t{'x'}, std::uint8_t{'@'}}) {
                    Wire bytes(!telnet), run(!telnet);
                    for (Wire* w : {&bytes, &run}) {
                        w->core.TakeReceiverParameters(escCtl ? ReadyData(0, ESCCTL) : 0);
                        w->Tune([&](TZModemSettings& t) { t.DoubleIac = doubleIac; });
                        w->core.SendEscaped(before);  // the byte sent last
                        w->Take();
                    }
                    for (std::uint8_t b : data) bytes.core.SendEscaped(b);
                    run.core.AppendEscaped(data.data(), static_cast<int>(data.size()));
                    std::string label = std::string(telnet ? "telnet" : "ssh") + (escCtl ? " escctl" : "") +
                                        (doubleIac ? " doubled" : "") + " after " + static_cast<char>(before);
                    EXPECT_EQ(run.core.LastSentByte(), bytes.core.LastSentByte()) << label;
                    ASSERT_TRUE(run.Take() == bytes.Take()) << label;
                }
}

// Data subpackets as the line brings them: split at any point, flow-control bytes in
// between, telnet escapes on a telnet link; each arrives whole and a damaged one not.
TEST(Receiver, SubpacketsSplitAnywhere) {
    struct Block {
        std::string data;
        std::uint8_t end;
    };
    const std::vector<Block> blocks = {{HostileBytes(3000), ZCRCG}, {RandomBytes(4096, 7), ZCRCQ},
                                       {"", ZCRCG},                {std::string(300, '\r'), ZCRCG},
                                       {RandomBytes(100, 8), ZCRCE}};
    std::string whole;
    for (const auto& b : blocks) whole += b.data;
    struct Case {
        const char* label;
        bool telnet;
        bool crc32;
        bool damage;
    } cases[] = {{"telnet_crc32", true, true, false}, {"ssh_crc32", false, true, false},
                 {"telnet_crc16", true, false, false}, {"ssh_crc16", false, false, false},
                 {"damaged_crc32", true, true, true},  {"damaged_crc16", false, false, true}};
    for (const auto& c : cases) {
        Wire enc(!c.telnet);
        enc.core.TakeReceiverParameters(c.crc32 ? ReadyData(0) : 0);
        enc.core.SetHeaderData(0);
        enc.core.SendBinHeader(ZDATA);
        for (const auto& b : blocks)
            enc.core.SendSubpacket(reinterpret_cast<const std::uint8_t*>(b.data.data()),
                                   static_cast<int>(b.data.size()), b.end);
        std::string line;
        for (char ch : enc.Take()) {
            // XON and XOFF where the line may put them: never inside a telnet pair.
            unsigned char last = line.empty() ? 0 : static_cast<unsigned char>(line.back());
            if (line.size() % 61 == 60 && last != 255 && last != 13) line += (line.size() % 2) ? '\x11' : '\x93';
            line.push_back(ch);
        }
        if (c.damage) line[line.size() / 2] ^= 0x04;
        for (std::size_t piece : {std::size_t{1}, std::size_t{2}, std::size_t{3}, std::size_t{7}, std::size_t{1000},
                                  line.size()}) {
            Receiver r(!c.telnet);
            Wire& w = r.w;
            ASSERT_EQ(w.core.State(), kRxWaitData);
            const std::string path = r.Path();
            for (std::size_t i = 0; i < line.size() && w.core.State() != kRxWaitEof; i += piece)
                w.core.ReceiveData(line.data() + i, static_cast<int>(std::min(piece, line.size() - i)));
            std::string label = std::string(c.label) + " in pieces of " + std::to_string(piece);
            if (c.damage) {
                EXPECT_EQ(w.core.BadSubpackets(), 1) << label;
                EXPECT_LT(ReadFile(path).size(), whole.size()) << label;
                continue;
            }
            EXPECT_EQ(w.core.BadSubpackets(), 0) << label;
            EXPECT_EQ(w.core.State(), kRxWaitEof) << label;
            EXPECT_EQ(w.core.RxPos(), static_cast<std::int64_t>(whole.size())) << label;
            ASSERT_TRUE(ReadFile(path) == whole) << label;
        }
    }
}

// With the link's queue known, a tick sends blocks while that queue is short, none while
// it is long, and a drain sends the next ones; the receiver's window still holds.
TEST(SenderSteps, BlocksWhileTheLinkKeepsUp) {
    std::int64_t queued = 0;
    auto setUp = [&](Sender& s) {
        s.w.core.Backlog = [&queued] { return queued; };
        s.w.Tune([](TZModemSettings& t) {
            t.BacklogLimit = 10000;
            t.BlocksPerTick = 8;
        });
        s.w.core.LinkDrained();  // no data phase yet: nothing
        EXPECT_EQ(s.w.core.TxPos(), 0);
        s.Header(ZRPOS, 0);
        ASSERT_EQ(s.w.core.State(), kTxData);
        s.w.Take();
    };
    {
        Sender s(100000);
        setUp(s);
        queued = 20000;
        s.w.core.SendTimer();
        EXPECT_EQ(s.w.core.TxPos(), 0) << "a block went while the queue was long";
        queued = 0;
        s.w.core.SendTimer();
        EXPECT_EQ(s.w.core.TxPos(), 3 * 4096) << "blocks until the queue passes the bound";
        queued = 5000;
        s.w.core.LinkDrained();
        EXPECT_EQ(s.w.core.TxPos(), 5 * 4096);
        queued = 0;
        s.w.Tune([&](TZModemSettings& t) { t.BlocksPerTick = 2; });
        s.w.core.LinkDrained();
        EXPECT_EQ(s.w.core.TxPos(), 7 * 4096) << "more than the most blocks per drain";
        s.w.Tune([&](TZModemSettings& t) { t.BlocksPerTick = 100; });
        while (s.w.core.State() == kTxData) s.w.core.LinkDrained();
        EXPECT_EQ(s.w.core.State(), kTxEofSent);
        EXPECT_EQ(s.w.core.TxPos(), 100000);
        s.w.core.LinkDrained();  // after the end of file: nothing more
        EXPECT_EQ(s.w.core.TxPos(), 100000);
    }
    {
        Sender s(100000, 8192);  // a window of two blocks
        setUp(s);
        queued = 0;
        s.w.core.SendTimer();
        EXPECT_EQ(s.w.core.TxPos(), 2 * 4096);
        EXPECT_EQ(s.w.core.State(), kTxWindowAck);
        std::string sent = s.w.Take();
        auto w = sent.find("\x18k");  // escaped bytes never read as a frame end
        EXPECT_TRUE(w != std::string::npos && w > sent.rfind("\x18i") && sent.find("\x18k", w + 1) == std::string::npos)
            << "the window's last block, and only it, ends with ZCRCW";
        s.w.core.LinkDrained();
        s.w.core.SendTimer();
        EXPECT_EQ(s.w.core.TxPos(), 2 * 4096) << "sent past the window";
        s.Header(ZACK, 2 * 4096);
        EXPECT_EQ(s.w.core.State(), kTxData);
        s.w.core.LinkDrained();
        EXPECT_EQ(s.w.core.TxPos(), 4 * 4096);
    }
}

// A request the receiver repeats while our answer to it travels is not answered again.
// With the window it becomes a request of its own once the receiver has acknowledged
// data after our answer (however many bytes went out meanwhile); without it, once more
// bytes went out than were on their way; with either, after a while.
TEST(SenderSteps, RepeatedRequestWhileTheAnswerTravels) {
    struct Case {
        const char* label;
        std::int64_t window;
        int blocksBefore;  // sent between the answer and the repeat
        std::int64_t ackBefore;  // acknowledged meanwhile (0: nothing)
        int msBefore;
        bool answered;
    } cases[] = {
        {"window_echo", 131072, 20, 0, 10, false},
        {"window_acknowledged", 131072, 4, 8192 + 16384, 10, true},
        {"window_after_a_while", 131072, 2, 0, 4000, true},
        {"no_window_echo", 0, 2, 0, 10, false},
        {"no_window_after_the_bytes", 0, 20, 0, 10, true},
        {"no_window_after_a_while", 0, 2, 0, 4000, true},
    };
    for (const auto& c : cases) {
        Sender s(1 << 20);
        std::int64_t now = 1000, queued = 30000;
        s.w.core.NowMs = [&now] { return now; };
        s.w.core.Backlog = [&queued] { return queued; };
        s.w.Tune([&](TZModemSettings& t) {
            t.BacklogLimit = 40000;
            t.BlocksPerTick = 1;
            t.StreamWindow = c.window;
        });
        s.Header(ZRPOS, 0);
        for (int i = 0; i < 4; ++i) s.w.core.SendTimer();
        s.Header(ZRPOS, 8192);  // answered: 30000 queued then, so quiet for 70000 bytes
        ASSERT_EQ(s.w.core.TxPos(), 8192) << c.label;
        for (int i = 0; i < c.blocksBefore; ++i) s.w.core.SendTimer();
        if (c.ackBefore) s.Header(ZACK, static_cast<std::uint32_t>(c.ackBefore));
        now += c.msBefore;
        std::int64_t before = s.w.core.TxPos();
        s.w.Take();
        s.Header(ZRPOS, 8192);
        bool restarted = s.w.core.TxPos() != before;
        EXPECT_EQ(restarted, c.answered) << c.label;
        EXPECT_EQ(s.w.Take().find("*\x18" "C\x0a") != std::string::npos, c.answered) << c.label << ": ZDATA";
        EXPECT_EQ(s.w.core.State(), kTxData) << c.label;
        // Another position is always a request of its own.
        s.Header(ZRPOS, 4096);
        EXPECT_EQ(s.w.core.TxPos(), 4096) << c.label;
    }
}

}  // namespace
}  // namespace norva::test
