// Platform socket: ports, host lookup and its cancel, the data step loop, exceptions at event boundaries,
// queued bytes across a close and the TCP options on the native socket.
#include "platform/owntexts.h"
#include "platform/wsocket/wsocket.h"

#include "common/ports.h"
#include "common/qtwait.h"

#include <QTcpServer>
#include <QTcpSocket>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

using namespace norva;

namespace {

using testkit::WaitFor;

// One loopback peer that writes what it is given.
struct Host {
    QTcpServer server;
    QTcpSocket* peer = nullptr;
    Host() {
        server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&server, &QTcpServer::newConnection, [this] { peer = server.nextPendingConnection(); });
    }
    std::string Port() const { return std::to_string(server.serverPort()); }
};

struct Sock {
    TCustomWSocket s;
    std::string events;
    explicit Sock(const std::string& port) {
        s.Addr = "127.0.0.1";
        s.Port = port;
        s.OnSessionConnected = [this](TCustomWSocket*, uint16_t e) { events += "C" + std::to_string(e) + " "; };
        s.OnSessionClosed = [this](TCustomWSocket*, uint16_t e) { events += "X" + std::to_string(e) + " "; };
    }
};

TEST(WSocket, PortsByNumberOrServiceName) {
    struct { const char* in; bool ok; uint16_t port; } cases[] = {
        {"23", true, 23}, {" 22 ", true, 22}, {"telnet", true, 23}, {"ssh", true, 22}, {"65535", true, 65535},
        {"65536", false, 0}, {"12x", false, 0}, {"", false, 0}, {"no-such-service", false, 0}};
    for (const auto& c : cases) {
        uint16_t p = 0;
        std::string err;
        EXPECT_EQ(ResolvePort(c.in, "tcp", p, &err), c.ok) << c.in;
        if (c.ok) EXPECT_EQ(p, c.port) << c.in;
        else EXPECT_EQ(err, FillOwnText(owntext::PortNotUsable, {c.in})) << c.in;
    }
    EXPECT_EQ(WSocketErrorDesc(WSAECONNREFUSED), "Connection refused");
    EXPECT_EQ(WSocketErrorDesc(20015), "socks authentication failed");
    EXPECT_EQ(WSocketErrorDesc(12345), "Error #12345");
}

TEST(WSocket, HostLookupAndItsCancel) {
    TCustomWSocket s;
    std::vector<int> done;
    s.OnDnsLookupDone = [&](TCustomWSocket*, uint16_t e) { done.push_back(e); };
    s.DnsLookup("localhost");
    ASSERT_TRUE(WaitFor([&] { return !done.empty(); }));
    EXPECT_EQ(done[0], 0);
    EXPECT_EQ(s.DnsResult, "127.0.0.1");

    done.clear();
    s.DnsLookup("no-such-host.invalid");
    ASSERT_TRUE(WaitFor([&] { return !done.empty(); }, 30000));
    EXPECT_NE(done[0], 0);

    done.clear();
    s.DnsLookup("localhost");
    s.CancelDnsLookup();
    EXPECT_EQ(done, std::vector<int>{WSAEINTR});
    WaitFor([] { return false; }, 200);   // a late answer must not arrive
    EXPECT_EQ(done, std::vector<int>{WSAEINTR});
    s.CancelDnsLookup();                   // nothing running: still reported
    EXPECT_EQ(done, (std::vector<int>{WSAEINTR, WSAEINTR}));
}

TEST(WSocket, StatesAndFailedConnect) {
    Host h;
    Sock a(h.Port());
    EXPECT_EQ(a.s.State(), wsClosed);
    EXPECT_EQ(a.s.Send("x", 1), -1);
    a.s.Close();   // never opened: nothing to report
    EXPECT_EQ(a.events, "");
    a.s.Connect();
    EXPECT_EQ(a.s.State(), wsConnecting);
    ASSERT_TRUE(WaitFor([&] { return a.s.State() == wsConnected; }));
    EXPECT_EQ(a.events, "C0 ");

    testkit::ClosedPort none;   // held bound, never listened on
    Sock refused(std::to_string(none.Port()));
    refused.s.Connect();
    ASSERT_TRUE(WaitFor([&] { return refused.s.State() == wsClosed; }));
    EXPECT_EQ(refused.events, "C10061 X10061 ");
    EXPECT_EQ(refused.s.LastError(), WSAECONNREFUSED);
}

TEST(WSocket, DataStepRunsWhileBytesRemain) {
    Host h;
    Sock a(h.Port());
    std::string got;
    a.s.OnDataAvailable = [&](TCustomWSocket* s, uint16_t) {
        char c;
        if (s->Receive(&c, 1) == 1) got += c;   // one byte per step
    };
    a.s.Connect();
    ASSERT_TRUE(WaitFor([&] { return h.peer && a.s.State() == wsConnected; }));
    std::string sent(5000, 'z');
    h.peer->write(sent.data(), sent.size());
    ASSERT_TRUE(WaitFor([&] { return got.size() == sent.size(); }));
}

// A peer that ends with a reset is told apart from one that closes in order; what it
// sent before still arrives first.
TEST(WSocket, ResetIsReportedAsConnectionReset) {
    struct { bool reset; const char* events; int error; } cases[] = {
        {false, "C0 X0 ", 0}, {true, "C0 X10054 ", WSAECONNRESET}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reset ? "reset" : "orderly close");
        Host h;
        Sock a(h.Port());
        std::string got;
        a.s.OnDataAvailable = [&](TCustomWSocket* s, uint16_t) {
            char buf[64];
            int n = s->Receive(buf, sizeof buf);
            if (n > 0) got.append(buf, size_t(n));
        };
        a.s.Connect();
        ASSERT_TRUE(WaitFor([&] { return h.peer && a.s.State() == wsConnected; }));
        h.peer->write("last words");
        h.peer->flush();
        ASSERT_TRUE(WaitFor([&] { return got == "last words"; }));
        if (c.reset) {
            linger l{1, 0};   // close with RST instead of FIN
            ::setsockopt(int(h.peer->socketDescriptor()), SOL_SOCKET, SO_LINGER, &l, sizeof l);
        }
        h.peer->close();
        ASSERT_TRUE(WaitFor([&] { return a.s.State() == wsClosed; }));
        EXPECT_EQ(a.events, c.events);
        EXPECT_EQ(a.s.LastError(), c.error);
    }
}

// An owner's handler that throws: the data step keeps the link, any other step aborts it;
// either way the error's text reaches the sink, after the event.
TEST(WSocket, HandlerErrorsAreShownTheDataStepKeepsTheLinkOthersAbort) {
    std::vector<std::string> shown;
    SetHandlerErrorSink([&](const std::string& text) { shown.push_back(text); });
    Host h;
    Sock a(h.Port());
    int calls = 0;
    std::string got;
    a.s.OnDataAvailable = [&](TCustomWSocket* s, uint16_t) {
        char buf[64];
        int n = s->Receive(buf, sizeof buf);
        if (n > 0) got.append(buf, n);
        if (++calls == 1) throw std::runtime_error("handler fault");
    };
    a.s.Connect();
    ASSERT_TRUE(WaitFor([&] { return h.peer && a.s.State() == wsConnected; }));
    h.peer->write("one", 3);
    ASSERT_TRUE(WaitFor([&] { return calls == 1; }));
    h.peer->write("two", 3);
    ASSERT_TRUE(WaitFor([&] { return got == "onetwo"; }));
    EXPECT_EQ(a.s.State(), wsConnected);

    Sock b(h.Port());
    b.s.OnSessionConnected = [&](TCustomWSocket*, uint16_t) { throw std::runtime_error("connect fault"); };
    b.s.Connect();
    ASSERT_TRUE(WaitFor([&] { return !b.events.empty(); }));
    EXPECT_EQ(b.events, "X" + std::to_string(WSAECONNABORTED) + " ");
    EXPECT_EQ(b.s.State(), wsClosed);
    ASSERT_TRUE(WaitFor([&] { return shown.size() == 2; }));
    EXPECT_EQ(shown, (std::vector<std::string>{"handler fault", "connect fault"}));
    SetHandlerErrorSink(nullptr);
}

TEST(WSocket, OwnerMayDeleteTheSocketInsideAnEvent) {
    Host h;
    auto* s = new TCustomWSocket;
    bool gone = false;
    s->Addr = "127.0.0.1";
    s->Port = h.Port();
    s->OnDataAvailable = [&](TCustomWSocket* self, uint16_t) {
        gone = true;   // before the delete: this handler goes with its socket
        delete self;
    };
    s->Connect();
    ASSERT_TRUE(WaitFor([&] { return h.peer != nullptr; }));
    ASSERT_TRUE(WaitFor([&] { return s->State() == wsConnected; }));
    h.peer->write("bye", 3);
    ASSERT_TRUE(WaitFor([&] { return gone; }));
}

// A loopback peer that keeps every connection and everything each one sends.
struct Sink {
    struct Link {
        QTcpSocket* sock;
        std::string got;
        bool closed = false;
    };
    std::vector<std::unique_ptr<Link>> links;   // outlives the server's sockets
    QTcpServer server;
    Sink() {
        server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&server, &QTcpServer::newConnection, [this] {
            while (QTcpSocket* s = server.nextPendingConnection()) {
                links.push_back(std::make_unique<Link>(Link{s, {}, false}));
                Link* l = links.back().get();
                auto take = [l] { l->got += l->sock->readAll().toStdString(); };
                QObject::connect(s, &QTcpSocket::readyRead, take);
                QObject::connect(s, &QTcpSocket::disconnected, [l, take] {
                    take();
                    l->closed = true;
                });
            }
        });
    }
    std::string Port() const { return std::to_string(server.serverPort()); }
};

std::string Payload() {
    // Far more than the kernel buffers of a loopback link hold, so most of it is still
    // queued in the socket when Send returns.
    std::string s(16 << 20, '\0');
    for (size_t i = 0; i < s.size(); ++i) s[i] = static_cast<char>(i * 131 + (i >> 12));
    return s;
}

// Connects a to the sink and hands it data, more than the link takes at once: part of it
// stays queued in the socket.
void ConnectAndQueue(Sink& h, Sock& a, const std::string& data) {
    a.s.Connect();
    ASSERT_TRUE(WaitFor([&] { return !h.links.empty() && a.s.State() == wsConnected; }));
    ASSERT_EQ(a.s.SendStr(data), static_cast<int>(data.size()));
    ASSERT_GT(a.s.BytesToWrite(), 0);
}

TEST(WSocket, QueuedBytesDrainAndCountDown) {
    Sink h;
    Sock a(h.Port());
    const std::string data = Payload();
    ASSERT_NO_FATAL_FAILURE(ConnectAndQueue(h, a, data));
    ASSERT_TRUE(WaitFor([&] { return a.s.BytesToWrite() == 0; }, 60000));
    ASSERT_TRUE(WaitFor([&] { return h.links[0]->got.size() == data.size(); }, 60000));
    EXPECT_TRUE(h.links[0]->got == data);
    EXPECT_EQ(a.s.State(), wsConnected);
    a.s.Close();
    EXPECT_EQ(a.s.BytesToWrite(), 0);
}

TEST(WSocket, CloseWritesQueuedBytesFirstAndMayReconnectAtOnce) {
    Sink h;
    Sock a(h.Port());
    const std::string data = Payload();
    ASSERT_NO_FATAL_FAILURE(ConnectAndQueue(h, a, data));
    a.s.Close();
    EXPECT_EQ(a.events, "C0 X0 ");
    EXPECT_EQ(a.s.State(), wsClosed);
    EXPECT_EQ(a.s.BytesToWrite(), 0);   // the new link owes nothing
    EXPECT_EQ(a.s.Send("x", 1), -1);

    a.s.Connect();   // while the old link is still writing
    ASSERT_TRUE(WaitFor([&] { return h.links.size() == 2 && a.s.State() == wsConnected; }));
    ASSERT_EQ(a.s.SendStr("second"), 6);

    ASSERT_TRUE(WaitFor([&] { return h.links[0]->closed; }, 60000));
    EXPECT_EQ(h.links[0]->got.size(), data.size());
    EXPECT_TRUE(h.links[0]->got == data);
    ASSERT_TRUE(WaitFor([&] { return h.links[1]->got == "second"; }));
    EXPECT_EQ(a.events, "C0 X0 C0 ");
    a.s.Abort();
    EXPECT_EQ(a.events, "C0 X0 C0 X" + std::to_string(WSAECONNABORTED) + " ");
}

TEST(WSocket, NoDelayIsSetOnTheNativeSocketAndKeptAcrossConnects) {
    auto noDelay = [](const TCustomWSocket& s) {
        int v = -1;
        socklen_t len = sizeof v;
        if (::getsockopt(static_cast<int>(s.SocketDescriptor()), IPPROTO_TCP, TCP_NODELAY, &v, &len) != 0)
            return -1;
        return v != 0 ? 1 : 0;
    };
    Sink h;
    Sock a(h.Port());
    EXPECT_EQ(a.s.SocketDescriptor(), -1);
    a.s.SetNoDelay(true);   // before any link: applied at connect
    a.s.Connect();
    ASSERT_TRUE(WaitFor([&] { return a.s.State() == wsConnected; }));
    EXPECT_EQ(noDelay(a.s), 1);
    a.s.SetNoDelay(false);   // on an open link: at once
    EXPECT_EQ(noDelay(a.s), 0);
    a.s.SetNoDelay(true);
    a.s.Close();
    EXPECT_EQ(a.s.SocketDescriptor(), -1);
    a.s.Connect();
    ASSERT_TRUE(WaitFor([&] { return a.s.State() == wsConnected; }));
    EXPECT_EQ(noDelay(a.s), 1);

    Sock plain(h.Port());   // never asked for: the system default stays
    plain.s.Connect();
    ASSERT_TRUE(WaitFor([&] { return plain.s.State() == wsConnected; }));
    EXPECT_EQ(noDelay(plain.s), 0);
}

}  // namespace
