// TTnCnx over a loopback host: session events, answers on the wire, 0xFF doubling, delivery, ZModem hand-off.
#include "net/telnet/tncnx.h"
#include "netpeers.h"

#include <gtest/gtest.h>

using namespace norva;
using peers::Bytes;
using peers::WaitFor;

namespace {

constexpr int IAC = 255, DO = 253, WILL = 251, SB = 250, SE = 240;

struct Client {
    TTnCnx cnx;
    std::string data;
    std::string events;
    bool terminated = true;   // every delivery ended with a NUL
    Client() {
        cnx.OnSessionConnected = [this](TTnCnx*, uint16_t e) { events += "C" + std::to_string(e) + " "; };
        cnx.OnSessionClosed = [this](TTnCnx*, uint16_t e) { events += "X" + std::to_string(e) + " "; };
        cnx.OnDataAvailable = [this](TTnCnx*, char* b, int n) {
            terminated = terminated && b[n] == '\0';
            data.append(b, n);
        };
    }
    bool Open(uint16_t port) {
        cnx.SetAddress("127.0.0.1", std::to_string(port));
        cnx.Connect();
        return WaitFor([&] { return cnx.IsConnected(); });
    }
};

TEST(TnCnx, SessionEventsCarryTheSocketCodes) {
    Client c;
    EXPECT_EQ(c.cnx.GetSocketState(), wsClosed);
    peers::ClosedPort none;
    c.cnx.SetAddress("127.0.0.1", std::to_string(none.Port()));   // nobody listens
    c.cnx.Connect();
    ASSERT_TRUE(WaitFor([&] { return c.events.find('X') != std::string::npos; }));
    EXPECT_EQ(c.events, "C10061 X10061 ");
    EXPECT_EQ(c.cnx.GetSocketState(), wsClosed);

    peers::LoopHost host;
    host.Greeting = "welcome";
    ASSERT_TRUE(host.Listen());
    c.events.clear();
    ASSERT_TRUE(c.Open(host.Port()));
    ASSERT_TRUE(WaitFor([&] { return c.data == "welcome"; }));
    host.Write("bye");
    host.Drop();   // what came before the close still arrives, then the close
    ASSERT_TRUE(WaitFor([&] { return c.events.find('X') != std::string::npos; }));
    EXPECT_EQ(c.data, "welcomebye");
    EXPECT_EQ(c.events, "C0 X0 ");
    EXPECT_TRUE(c.terminated);

    // Local close reports once as well.
    c.events.clear();
    ASSERT_TRUE(c.Open(host.Port()));
    c.cnx.Close();
    c.cnx.Close();
    EXPECT_EQ(c.events, "C0 X0 ");
}

TEST(TnCnx, AnswersWindowSizeAndDoublesIacOnTelnetOnly) {
    peers::LoopHost host;
    host.Greeting = Bytes({IAC, DO, 31}) + "hi";
    ASSERT_TRUE(host.Listen());
    Client c;
    ASSERT_TRUE(c.Open(host.Port()));
    const std::string naws80 = Bytes({IAC, WILL, 31, IAC, SB, 31, 0, 80, 0, 24, IAC, SE});
    ASSERT_TRUE(WaitFor([&] { return host.Received == naws80; }));
    EXPECT_EQ(c.data, "hi");

    host.Received.clear();
    c.cnx.SetWindowSize(100, 30);
    ASSERT_TRUE(WaitFor([&] { return host.Received.size() >= 12; }));
    EXPECT_EQ(host.Received, Bytes({IAC, WILL, 31, IAC, SB, 31, 0, 100, 0, 30, IAC, SE}));

    host.Received.clear();
    const std::string text = "\xa5\x5c\xff\x41\xff";
    EXPECT_EQ(c.cnx.Send(text.data(), int(text.size())), int(text.size()));
    ASSERT_TRUE(WaitFor([&] { return host.Received.size() >= 7; }));
    EXPECT_EQ(host.Received, "\xa5\x5c\xff\xff\x41\xff\xff");

    // Under SSH the telnet layer stays out of the stream: the host's telnet command is
    // not answered, nothing is sent before the SSH channel exists, and window sizes go
    // to the SSH socket. (Bytes over a real SSH link are tested against sshd.)
    Client s;
    s.cnx.SetIsSSH(true);
    EXPECT_TRUE(s.cnx.GetIsSSH());
    host.Received.clear();
    ASSERT_TRUE(s.Open(host.Port()));
    EXPECT_EQ(s.cnx.Send(text.data(), int(text.size())), -1);
    s.cnx.SetWindowSize(90, 25);
    EXPECT_EQ(s.cnx.Socket()->Cols, 90);
    WaitFor([] { return false; }, 300);
    EXPECT_EQ(host.Received.find(char(IAC)), std::string::npos);
}

TEST(TnCnx, ConnectStartsWithACleanParser) {
    peers::LoopHost host;
    ASSERT_TRUE(host.Listen());
    Client c;
    ASSERT_TRUE(c.Open(host.Port()));
    host.Write(Bytes({'a', IAC, SB, 24}));   // the link goes in mid sub-negotiation
    ASSERT_TRUE(WaitFor([&] { return c.data == "a"; }));
    c.cnx.Close();
    c.data.clear();
    ASSERT_TRUE(c.Open(host.Port()));
    ASSERT_TRUE(WaitFor([&] { return host.Accepted == 2; }));
    host.Write("\xf0\xa4\x40ok");
    ASSERT_TRUE(WaitFor([&] { return c.data.size() >= 5; }));
    EXPECT_EQ(c.data, "\xf0\xa4\x40ok");
}

// A download that fails leaves the link readable again after the wait for cancel bytes.
class FailingEngine : public TZModemEngine {
public:
    TZModemEngineState state = TZModemEngineState::kTxInit;
    bool visible = false;
    void SetDownloadPath(const std::string&) override {}
    void Reset() override {}
    void StartReceive() override {}
    void StartSend() override { state = TZModemEngineState::kTxInit; }
    void ReceiveData(const char*, int) override { state = TZModemEngineState::kRxError; }
    void SendData(const char*, int) override {}
    TZModemEngineState State() const override { return state; }
    bool StatusVisible() const override { return visible; }
    void ShowStatus() override { visible = true; }
    void CloseStatus() override { visible = false; }
};

TEST(TnCnx, ZModemHandOffAndItsWaitsEnd) {
    const std::string zrqinit = "**\x18" "B00000000000000\r\x8a\x11";
    peers::LoopHost host;
    ASSERT_TRUE(host.Listen());

    Client off;   // ZModem off: the header is terminal text
    ASSERT_TRUE(off.Open(host.Port()));
    host.Write(zrqinit);
    ASSERT_TRUE(WaitFor([&] { return off.data.size() >= zrqinit.size(); }));
    EXPECT_EQ(off.data, zrqinit);
    off.cnx.Close();

    Client c;
    c.cnx.SetZModemEnabled(true);
    c.cnx.SetCancelWait(20);
    c.cnx.SetEngineFactory([](TTnCnx&) { return std::make_unique<FailingEngine>(); });
    int begins = 0;
    c.cnx.OnRZBegin = [&](TTnCnx*) { ++begins; };
    ASSERT_TRUE(c.Open(host.Port()));
    host.Write(zrqinit);
    ASSERT_TRUE(WaitFor([&] { return begins == 1; }));
    EXPECT_EQ(c.cnx.FilterState(), fsWaitCancel);
    ASSERT_TRUE(WaitFor([&] { return c.cnx.FilterState() == fsIdle; }));   // the time-out
    EXPECT_FALSE(c.cnx.Engine()->StatusVisible());
    host.Write("back");
    ASSERT_TRUE(WaitFor([&] { return c.data == "back"; }));

    // A close ends the wait too.
    c.cnx.SetCancelWait(600000);
    host.Write(zrqinit);
    ASSERT_TRUE(WaitFor([&] { return c.cnx.FilterState() == fsWaitCancel; }));
    c.cnx.Close();
    EXPECT_EQ(c.cnx.FilterState(), fsIdle);
}

}  // namespace
