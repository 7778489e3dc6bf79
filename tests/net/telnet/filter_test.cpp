// ZModem filter: start detection, hand-off to the engine, the ends of a transfer, never a deaf link.
#include "net/telnet/zmodemfilter.h"
#include "net/telnet/telnetparser.h"

#include <gtest/gtest.h>

#include <deque>

using namespace norva;
using enum norva::TZModemEngineState;

namespace {

// An engine that logs what the filter asks and moves to scripted states.
class FakeEngine : public TZModemEngine {
public:
    std::string& log;
    std::deque<TZModemEngineState> next;   // state after each ReceiveData / SendData
    TZModemEngineState state = kTxInit;
    bool visible = false;
    explicit FakeEngine(std::string& l) : log(l) {}

    void SetDownloadPath(const std::string& f) override { log += "path=" + f + " "; }
    void Reset() override { log += "reset "; }
    void StartReceive() override { log += "startrx "; state = kRxWaitFile; }
    void StartSend() override { log += "starttx "; state = kTxInit; }
    void ReceiveData(const char*, int len) override { log += "rx" + std::to_string(len) + " "; Step(); }
    void SendData(const char*, int len) override { log += "tx" + std::to_string(len) + " "; Step(); }
    TZModemEngineState State() const override { return state; }
    bool StatusVisible() const override { return visible; }
    void ShowStatus() override { log += "show "; visible = true; }
    void CloseStatus() override { log += "close "; visible = false; }

private:
    void Step() {
        if (!next.empty()) {
            state = next.front();
            next.pop_front();
        }
    }
};

const std::string ZRQINIT = "**\x18" "B00000000000000\r\x8a\x11";   // 21 bytes
const std::string ZRINIT = "**\x18" "B0100000023be50\r\x8a\x11";

struct Rig {
    std::string log;
    TZModemFilter f;
    FakeEngine* engine = nullptr;
    int waits = 0;
    Rig(std::deque<TZModemEngineState> script = {}) {
        f.CreateEngine = [this, script]() -> std::unique_ptr<TZModemEngine> {
            auto e = std::make_unique<FakeEngine>(log);
            e->next = script;
            engine = e.get();
            return e;
        };
        f.OnRZBegin = [this] { log += "RZBegin "; };
        f.OnRZEnd = [this] { log += "RZEnd "; };
        f.OnSZBegin = [this] { log += "SZBegin "; };
        f.OnSZEnd = [this] { log += "SZEnd "; };
        f.OnCancelWait = [this](bool on) { waits += on ? 1 : -1; };
    }
    // Filters a chunk; returns what the caller would parse ("<taken>" when consumed).
    TTelnetParser parser;   // the connection's, between the filter and the terminal
    // As the connection does: what is not taken is parsed, trimmed and delivered, and
    // then a transfer's end is told. Returns what the terminal gets ("<taken>" when the
    // chunk was consumed).
    std::string Chunk(std::string s) {
        int n = static_cast<int>(s.size());
        if (f.Filter(s.data(), n, "/dl/", !parser.MidCommand())) return "<taken>";
        n = static_cast<int>(parser.Feed(s.data(), static_cast<size_t>(n), s.data()));
        f.TrimAfter(s.data(), n);
        if (n > 0) log += "deliver ";
        f.FireEnd();
        return s.substr(0, n);
    }
};

TEST(ZModemFilter, StartTest) {
    struct { const char* name; std::string chunk; bool start; } cases[] = {
        {"a whole header", ZRQINIT, true},
        {"18 bytes never start", ZRQINIT.substr(0, 18), false},
        {"19 bytes start", ZRQINIT.substr(0, 19), true},
        {"after shell output", "rz waiting\r\n" + ZRQINIT, true},
        {"first CAN at index 1", "*\x18" + ZRQINIT, false},
        {"first CAN at index 0", "\x18" "abc" + ZRQINIT, false},
        {"a NUL before the header", std::string("ab\0cd", 5) + ZRQINIT.substr(2), false},
        {"a NUL inside the header", "**\x18" + std::string(1, '\0') + ZRQINIT.substr(3), false},
        {"plain text", std::string(40, 'a'), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TZModemFilter::StartTest(c.chunk.data(), int(c.chunk.size()), "**\x18" "B00"), c.start);
    }
    EXPECT_TRUE(TZModemFilter::CancelTest("ab\x18\x18\x18\x18\x18\x08", 8));
    EXPECT_FALSE(TZModemFilter::CancelTest("ab\x18\x18\x18\x18", 6));
    EXPECT_FALSE(TZModemFilter::CancelTest("\x18\x18\0\x18\x18\x18\x18\x18", 8));
}

// Whatever the host puts around them or however it splits them (inetutils telnetd
// answers the sender's flush with IAC DM, its IAC often in the last block's chunk), the
// sender's closing "OO" and the host's commands never reach the terminal, and the end
// is told only once the host's own text is delivered.
TEST(ZModemFilter, DownloadRunsToItsEndAndStripsOnlyTheClosingOO) {
    struct { const char* name; std::vector<std::string> after; std::vector<std::string> want; } cases[] = {
        {"OO alone, then text without its 242", {"OO", "\xf2$ ls"}, {"", "$ ls"}},
        {"DM (its IAC gone with the last block) and OO", {"\xf2OO", "$ "}, {"", "$ "}},
        {"IAC DM, OO and the prompt in one chunk", {"\xff\xf2OO\r\n$ "}, {"\r\n$ "}},
        {"OO, then IAC DM and the prompt", {"OO\xff\xf2$ "}, {"$ "}},
        {"IAC DM split over chunks", {"\xff", "\xf2O", "O$ "}, {"", "", "$ "}},
        {"a negotiation between the O's", {"O\xff\xfb\x01O$ "}, {"$ "}},
        {"OO split over two chunks", {"O", "O", "GOOD"}, {"", "", "GOOD"}},
        {"text with OO inside is not swallowed", {"BOOK GOOD"}, {"BOOK GOOD"}},
        {"only two O are removed", {"OOOPS"}, {"OPS"}},
        {"a 242 after the host's IAC is its command", {"OO\xff", "\xf2\xa4\xa4"}, {"", "\xa4\xa4"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Rig r({kRxWaitFile, kRxDone});
        EXPECT_EQ(r.Chunk(ZRQINIT), "<taken>");
        EXPECT_EQ(r.log, "path=/dl/ reset RZBegin startrx show rx21 ");
        EXPECT_EQ(r.f.State(), fsReceiving);
        EXPECT_EQ(r.Chunk("data"), "<taken>");
        EXPECT_EQ(r.f.State(), fsAfterReceive);
        EXPECT_FALSE(r.engine->visible);
        r.log.clear();
        for (size_t i = 0; i < c.after.size(); ++i) EXPECT_EQ(r.Chunk(c.after[i]), c.want[i]) << i;
        EXPECT_EQ(r.f.State(), fsIdle);
        EXPECT_EQ(r.log, "deliver RZEnd ");
    }
}

// After an upload the receiver cancelled (rz answers a cancel with ten CAN and ten
// backspaces), neither reaches the terminal, however they come.
TEST(ZModemFilter, UploadEndLeavesNoCancelBytes) {
    const std::string can10(10, '\x18'), bs10(10, '\b');
    struct { const char* name; std::vector<std::string> after; std::vector<std::string> want; } cases[] = {
        {"cancel and prompt in one chunk", {can10 + bs10 + "host$ "}, {"host$ "}},
        {"split anywhere", {"\x18\x18\x18", can10.substr(3) + "\b\b", bs10.substr(2) + "\r\nhost$ "},
         {"", "", "\r\nhost$ "}},
        {"after the DM of an IAC DM", {"\xf2" + can10 + bs10 + "$ "}, {"$ "}},
        {"behind a whole IAC DM", {"\xff\xf2" + can10, bs10 + "$ "}, {"", "$ "}},
        {"only backspaces left", {bs10 + "$ "}, {"$ "}},
        {"the receiver's header repeated first", {ZRINIT, bs10 + "$ "}, {"<taken>", "$ "}},
        {"after the receiver's own line", {"\r\nrz: a removed.\r\n" + can10 + bs10 + "host$ "},
         {"\r\nrz: a removed.\r\nhost$ "}},
        {"after its line, split", {"\r\nrz: a removed.\r\n", can10.substr(0, 4), can10.substr(4) + bs10 + "host$ "},
         {"\r\nrz: a removed.\r\n", "", "host$ "}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Rig r({kTxFileOffered, kTxAborted});
        r.Chunk(ZRINIT);
        r.Chunk("ack");
        EXPECT_EQ(r.Chunk("abort"), "<taken>");
        ASSERT_EQ(r.f.State(), fsAfterSend);
        for (size_t i = 0; i < c.after.size(); ++i) EXPECT_EQ(r.Chunk(c.after[i]), c.want[i]) << i;
        EXPECT_EQ(r.f.State(), fsIdle);
        // Told once, right after the host's first text is delivered.
        EXPECT_EQ(r.log.find("deliver SZEnd "), r.log.find("deliver ")) << r.log;
        EXPECT_EQ(r.log.find("SZEnd", r.log.find("deliver SZEnd ") + 9), std::string::npos) << r.log;
    }
    // rz cancels twice, before and after its line; the host's own backspaces stay, and
    // once it has said a screenful, its bytes are its own whatever they are.
    Rig r({kTxFileOffered, kTxAborted});
    r.Chunk(ZRINIT);
    r.Chunk("ack");
    r.Chunk("abort");
    EXPECT_EQ(r.Chunk(can10 + bs10), "");
    EXPECT_EQ(r.Chunk("\r\nrz: a removed.\r\n" + can10 + bs10 + "$ ab\bc"), "\r\nrz: a removed.\r\n$ ab\bc");
    EXPECT_EQ(r.Chunk(std::string(4000, 'x')).size(), 4000u);
    EXPECT_EQ(r.Chunk("\x18\b"), "\x18\b");
}

TEST(ZModemFilter, FailedDownloadWaitsForCancelOnlyUntilStopped) {
    for (TZModemEngineState failState : {kRxError, kRxCancelling}) {
        Rig r({failState});
        r.Chunk(ZRQINIT);
        EXPECT_EQ(r.f.State(), fsWaitCancel);
        EXPECT_EQ(r.waits, 1);
        EXPECT_EQ(r.Chunk("noise"), "<taken>");
        EXPECT_EQ(r.Chunk("x\x18\x18\x18\x18\x18"), "<taken>");
        EXPECT_EQ(r.f.State(), fsIdle);
        r.Chunk(ZRQINIT);
        r.engine->next = {failState};
        r.Chunk("data");
        ASSERT_EQ(r.f.State(), fsWaitCancel);
        // The host's prompt in the same chunk as its cancel bytes is not lost.
        EXPECT_EQ(r.Chunk("junk\x18\x18\x18\x18\x18\x18\b\b\b\b\b\bhost$ "), "host$ ");
        EXPECT_EQ(r.f.State(), fsIdle);
        EXPECT_EQ(r.waits, 0);
        EXPECT_EQ(r.waits, 0);
        EXPECT_EQ(r.Chunk("hello"), "hello");
    }
    // The time-out (or a close, or a connect) stops the wait and closes the dialog.
    Rig r({kRxError});
    r.Chunk(ZRQINIT);
    ASSERT_TRUE(r.engine->visible);
    r.f.Stop();
    EXPECT_EQ(r.f.State(), fsIdle);
    EXPECT_FALSE(r.engine->visible);
    EXPECT_EQ(r.waits, 0);
    EXPECT_EQ(r.Chunk("prompt"), "prompt");
}

TEST(ZModemFilter, UploadHandsChunksToTheEngine) {
    Rig r({kTxFileOffered, kTxDone});
    EXPECT_EQ(r.Chunk(ZRINIT), "<taken>");
    EXPECT_EQ(r.log, "starttx SZBegin ");
    EXPECT_EQ(r.f.State(), fsSending);
    r.log.clear();
    EXPECT_EQ(r.Chunk("ack1"), "<taken>");
    EXPECT_EQ(r.Chunk("ack2"), "<taken>");
    EXPECT_EQ(r.log, "tx4 show tx4 close ");
    EXPECT_EQ(r.f.State(), fsAfterSend);
    r.log.clear();
    EXPECT_EQ(r.Chunk(ZRINIT), "<taken>");   // the receiver repeating its header
    EXPECT_EQ(r.f.State(), fsAfterSend);
    EXPECT_EQ(r.Chunk("\xf2$ "), "$ ");
    EXPECT_EQ(r.f.State(), fsIdle);
    EXPECT_EQ(r.log, "SZEnd deliver SZEnd ");
}

TEST(ZModemFilter, AbortedUploadLeavesTheDialogForTheNextChunk) {
    Rig r({kTxAborted});
    r.Chunk(ZRINIT);
    r.engine->visible = true;
    EXPECT_EQ(r.Chunk("nak"), "<taken>");
    EXPECT_EQ(r.f.State(), fsAfterSend);
    EXPECT_TRUE(r.engine->visible);
    EXPECT_EQ(r.Chunk("text"), "text");
    EXPECT_FALSE(r.engine->visible);
}

TEST(ZModemFilter, TransferEndedByTheEngineLeavesTheTransferState) {
    // Receiving: the user cancels, or the host falls silent; the engine has sent the
    // abort. What the sender still had in flight is nobody's: not the engine's, not the
    // terminal's, until the sender's cancel bytes (or the quiet moment, below)...
    {
        Rig r({kRxWaitFile, kRxDone});
        r.Chunk(ZRQINIT);
        ASSERT_EQ(r.f.State(), fsReceiving);
        r.engine->state = kRxError;
        r.engine->OnFinished();
        EXPECT_EQ(r.f.State(), fsWaitCancel);
        EXPECT_EQ(r.waits, 1);
        r.log.clear();
        EXPECT_EQ(r.Chunk("\x18" "C\x0a" "data\x1b[5m\x0e"), "<taken>");
        EXPECT_EQ(r.Chunk("\x18" "kmore data"), "<taken>");
        EXPECT_EQ(r.log, "");
        EXPECT_EQ(r.f.State(), fsWaitCancel);
        // The rest of a block let out after the cancel bytes is swallowed too...
        EXPECT_EQ(r.Chunk("\x18\x18\x18\x18\x18\x18\b\b\bh\xe7\x06k\x18\xd1host$ "), "<taken>");
        EXPECT_EQ(r.f.State(), fsWaitCancel);
        // ...and the host's text after them is its own.
        EXPECT_EQ(r.Chunk("\x18\x18\x18\x18\x18\b\b\r\n\xa4\xa4host$ "), "\r\n\xa4\xa4host$ ");
        EXPECT_EQ(r.f.State(), fsIdle);
        EXPECT_EQ(r.waits, 0);
    }
    // ...and when none come, the wait's time-out returns the tab to the terminal.
    Rig r({kRxWaitFile});
    r.Chunk(ZRQINIT);
    r.engine->state = kRxError;
    r.engine->OnFinished();
    EXPECT_EQ(r.waits, 1);
    r.f.Stop();
    EXPECT_EQ(r.f.State(), fsIdle);
    EXPECT_EQ(r.waits, 0);
    EXPECT_EQ(r.Chunk("prompt"), "prompt");

    // Sending: the next chunk from the host is the terminal's again.
    Rig u({kTxFileOffered});
    u.Chunk(ZRINIT);
    u.Chunk("ack");
    ASSERT_EQ(u.f.State(), fsSending);
    u.engine->state = kTxAborted;
    u.engine->OnFinished();
    EXPECT_EQ(u.f.State(), fsAfterSend);
    EXPECT_EQ(u.Chunk("$ "), "$ ");
    EXPECT_EQ(u.f.State(), fsIdle);
}

TEST(ZModemFilter, NoEngineMeansNoTransfer) {
    TZModemFilter f;
    f.CreateEngine = [] { return std::unique_ptr<TZModemEngine>(); };
    std::string s = ZRQINIT;
    int n = int(s.size());
    EXPECT_FALSE(f.Filter(s.data(), n, ""));
    EXPECT_EQ(n, int(ZRQINIT.size()));
    EXPECT_EQ(f.State(), fsIdle);
}

}  // namespace
