// Telnet sessions through real proxies on loopback: microsocks, danted, tinyproxy; and the failures they report.
#include "net/telnet/netpeers.h"
#include "net/telnet/tncnx.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <unistd.h>

using namespace norva;
using peers::Bytes;
using peers::WaitFor;

namespace {

// A telnet host that greets at once, so its first bytes may ride with the proxy's reply.
struct Target {
    peers::LoopHost host;
    Target() {
        host.Greeting = Bytes({255, 253, 24}) + "banner";
        host.Listen();
    }
};

struct ProxyLink {
    TTnCnx cnx;
    std::string events;   // E socks error, C connected, X closed, each with its code
    std::string auth;     // S start, K success, F failure, N not required
    std::string data;

    ProxyLink(const char* level, uint16_t proxyPort, std::string user = "", std::string pass = "",
              TSocksAuthentication how = socksNoAuthentication) {
        TSSHWSocket* s = cnx.Socket();
        s->SetSocksServer("127.0.0.1");
        s->SetSocksPort(std::to_string(proxyPort));
        s->SetSocksLevel(level);
        s->SocksUsercode = std::move(user);
        s->SocksPassword = std::move(pass);
        s->SocksAuthentication = how;
        s->OnSocksError = [this](TCustomWSocket*, int e, const std::string&) { events += "E" + std::to_string(e) + " "; };
        s->OnSocksAuthState = [this](TCustomWSocket*, TSocksAuthState st) { auth += "SKFN"[st]; };
        cnx.OnSessionConnected = [this](TTnCnx*, uint16_t e) { events += "C" + std::to_string(e) + " "; };
        cnx.OnSessionClosed = [this](TTnCnx*, uint16_t e) { events += "X" + std::to_string(e) + " "; };
        cnx.OnDataAvailable = [this](TTnCnx*, char* b, int n) { data.append(b, n); };
    }
    // Connects to host:port through the proxy and waits for the outcome.
    bool Open(const std::string& host, uint16_t port) {
        cnx.SetAddress(host, std::to_string(port));
        cnx.Connect();
        return WaitFor([&] { return events.find('X') != std::string::npos || data.size() >= 6; }, 30000);
    }
};

// Success: the owner hears connected once, the greeting arrives whole, the host gets our
// answer to its DO TERMINAL-TYPE and what we send.
void ExpectSession(ProxyLink& p, Target& t, const std::string& host = "127.0.0.1") {
    ASSERT_TRUE(p.Open(host, t.host.Port()));
    EXPECT_EQ(p.events, "C0 ");
    EXPECT_EQ(p.data, "banner");
    EXPECT_EQ(p.cnx.GetSocketState(), wsConnected);
    p.cnx.SendStr("ping\xff");
    EXPECT_TRUE(WaitFor([&] { return t.host.Received.size() >= 9; }));
    EXPECT_EQ(t.host.Received, Bytes({255, 251, 24}) + "ping\xff\xff");
    p.cnx.Close();
}

void ExpectFailure(ProxyLink& p, const std::string& host, uint16_t port, int code) {
    ASSERT_TRUE(p.Open(host, port));
    std::string c = std::to_string(code);
    EXPECT_EQ(p.events, "E" + c + " C" + c + " X" + c + " ");
    EXPECT_EQ(p.data, "");
    // The proxy settings are gone after the close: the next connect is configured anew.
    EXPECT_FALSE(p.cnx.Socket()->ServerAssigned());
    EXPECT_EQ(p.cnx.Socket()->SocksLevel(), "5");
}

TEST(ProxyPeers, Microsocks) {
    if (!peers::HaveProgram("/usr/bin/microsocks")) GTEST_SKIP() << "microsocks not installed";
    Target t;
    peers::Peer plain, withAuth;
    const uint16_t open = plain.Start("/usr/bin/microsocks", [](uint16_t port) {
        return QStringList{"-i", "127.0.0.1", "-p", QString::number(port)};
    });
    ASSERT_NE(open, 0) << plain.Output().toStdString();
    const uint16_t locked = withAuth.Start("/usr/bin/microsocks", [](uint16_t port) {
        return QStringList{"-i", "127.0.0.1", "-p", QString::number(port), "-u", "bob", "-P", "s3cret"};
    });
    ASSERT_NE(locked, 0) << withAuth.Output().toStdString();
    {
        ProxyLink p("5", open);
        ExpectSession(p, t);
    }
    {
        ProxyLink p("5", locked, "bob", "s3cret", socksAuthenticateUsercode);
        ExpectSession(p, t);
        EXPECT_EQ(p.auth, "SK");
    }
    {
        ProxyLink p("5", locked, "bob", "wrong", socksAuthenticateUsercode);
        ExpectFailure(p, "127.0.0.1", t.host.Port(), 20015);
    }
    {
        ProxyLink p("5", open);   // nobody listens on the target port
        peers::ClosedPort none;
        ExpectFailure(p, "127.0.0.1", none.Port(), 20008);
    }
}

TEST(ProxyPeers, Danted) {
    if (!peers::HaveProgram("/usr/sbin/danted")) GTEST_SKIP() << "dante-server not installed";
    Target t;
    peers::ClosedPort blocked;   // the rule's target port: nobody may listen there meanwhile
    QTemporaryDir dir;
    QString conf = dir.filePath("danted.conf");
    peers::Peer d;
    const uint16_t port = d.Start("/usr/sbin/danted", [&](uint16_t port) {
        std::string text = "logoutput: stderr\n"
                           "internal: 127.0.0.1 port = " + std::to_string(port) + "\n"
                           "external: 127.0.0.1\n"
                           "clientmethod: none\nsocksmethod: none\n";
        if (geteuid() == 0) text += "user.privileged: root\nuser.unprivileged: nobody\n";
        text += "client pass { from: 127.0.0.0/8 to: 0.0.0.0/0 }\n"
                "socks block { from: 127.0.0.0/8 to: 127.0.0.1/32 port = " + std::to_string(blocked.Port()) + " }\n"
                "socks pass { from: 127.0.0.0/8 to: 0.0.0.0/0 protocol: tcp }\n";
        QFile f(conf);
        if (f.open(QIODevice::WriteOnly)) f.write(text.data(), qint64(text.size()));
        return QStringList{"-f", conf, "-p", dir.filePath("danted.pid")};
    });
    ASSERT_NE(port, 0) << d.Output().toStdString();
    {
        ProxyLink p("4", port);
        ExpectSession(p, t);
    }
    {
        ProxyLink p("4", port);   // the target name is looked up here, SOCKS4 carries the address
        ExpectSession(p, t, "localhost");
    }
    {
        ProxyLink p("5", port);
        ExpectSession(p, t);
    }
    {
        ProxyLink p("4", port);
        ExpectFailure(p, "127.0.0.1", blocked.Port(), 20016);
    }
    {
        ProxyLink p("4", port);   // no connect at all: only the error and the close
        ASSERT_TRUE(p.Open("no-such-host.invalid", t.host.Port()));
        EXPECT_EQ(p.events, "E20017 X20017 ");
    }
}

TEST(ProxyPeers, Tinyproxy) {
    if (!peers::HaveProgram("/usr/bin/tinyproxy")) GTEST_SKIP() << "tinyproxy not installed";
    Target t;
    QTemporaryDir dir;
    auto start = [&](peers::Peer& peer, bool auth) {
        return peer.Start("/usr/bin/tinyproxy", [&, auth](uint16_t port) {
            std::string text = "Port " + std::to_string(port) + "\nListen 127.0.0.1\nTimeout 30\nMaxClients 20\n"
                               "Allow 127.0.0.1\nConnectPort " + std::to_string(t.host.Port()) + "\nLogLevel Critical\n";
            if (auth) text += "BasicAuth alice s3cret\n";
            const QString conf = dir.filePath(QString("tp%1.conf").arg(port));
            QFile f(conf);
            if (f.open(QIODevice::WriteOnly)) f.write(text.data(), qint64(text.size()));
            return QStringList{"-d", "-c", conf};
        });
    };
    peers::Peer plain, withAuth;
    const uint16_t open = start(plain, false), locked = start(withAuth, true);
    ASSERT_NE(open, 0) << plain.Output().toStdString();
    ASSERT_NE(locked, 0) << withAuth.Output().toStdString();
    {
        ProxyLink p("3", open);
        ExpectSession(p, t);
    }
    {
        ProxyLink p("3", locked, "alice", "s3cret");
        ExpectSession(p, t);
    }
    {
        ProxyLink p("3", locked, "alice", "wrong");   // 401
        ExpectFailure(p, "127.0.0.1", t.host.Port(), 20015);
    }
    {
        ProxyLink p("3", locked);   // 407
        ExpectFailure(p, "127.0.0.1", t.host.Port(), 20015);
    }
    {
        ProxyLink p("3", open);   // a port the proxy does not allow: 403
        peers::ClosedPort other;
        ExpectFailure(p, "127.0.0.1", other.Port(), 20003);
    }
}

// SOCKS4A: none of the peers here speaks it, so a scripted proxy checks the request
// bytes and answers with its grant and the host's first bytes in one segment.
TEST(ProxyPeers, Socks4aScripted) {
    peers::LoopHost proxy;
    ASSERT_TRUE(proxy.Listen());
    ProxyLink p("4a", proxy.Port(), "joe");
    EXPECT_EQ(p.cnx.Socket()->SocksLevel(), "4A");
    p.cnx.SetAddress("bbs.example", "telnet");
    p.cnx.Connect();
    const std::string want = Bytes({4, 1, 0, 23, 0, 0, 0, 1}) + "joe" + Bytes({0}) + "bbs.example" + Bytes({0});
    ASSERT_TRUE(WaitFor([&] { return proxy.Received.size() >= want.size(); }));
    EXPECT_EQ(proxy.Received, want);
    EXPECT_EQ(p.events, "");
    EXPECT_EQ(p.cnx.GetSocketState(), wsConnecting);
    EXPECT_EQ(p.cnx.Send("x", 1), -1);   // nothing of ours leaks into the negotiation
    proxy.Write(Bytes({0, 90, 0, 0, 0, 0, 0, 0}) + "banner");
    ASSERT_TRUE(WaitFor([&] { return p.data == "banner"; }));
    EXPECT_EQ(p.events, "C0 ");
}

TEST(ProxyPeers, ProxyThatHangsUpIsAFailedConnect) {
    peers::LoopHost proxy;
    ASSERT_TRUE(proxy.Listen());
    ProxyLink p("5", proxy.Port());
    p.cnx.SetAddress("bbs.example", "23");
    p.cnx.Connect();
    ASSERT_TRUE(WaitFor([&] { return proxy.Received.size() >= 3; }));
    proxy.Drop();
    ASSERT_TRUE(WaitFor([&] { return p.events.find('X') != std::string::npos; }));
    EXPECT_EQ(p.events, "E10054 C10054 X10054 ");

    // One that never answers fails the connect after the negotiation time.
    ProxyLink q("5", proxy.Port());
    q.cnx.Socket()->NegotiationTimeoutMs = 50;
    q.cnx.SetAddress("bbs.example", "23");
    q.cnx.Connect();
    ASSERT_TRUE(WaitFor([&] { return q.events.find('X') != std::string::npos; }));
    EXPECT_EQ(q.events, "E10060 C10060 X10060 ");
}

TEST(ProxySettings, LevelsAndChangesWhileOpen) {
    TCustomSocksWSocket s;
    std::vector<std::string> errors;
    s.OnError = [&](TCustomWSocket*, const std::string& m) { errors.push_back(m); };
    struct { const char* in; const char* stored; bool ok; } levels[] = {
        {"3", "3", true}, {"4", "4", true}, {"4a", "4A", true}, {"4A", "4A", true}, {"5", "5", true},
        {"6", "5", false}, {"", "5", false}, {"45", "5", false}};
    for (const auto& l : levels) {
        s.SetSocksLevel("5");
        errors.clear();
        s.SetSocksLevel(l.in);
        EXPECT_EQ(s.SocksLevel(), l.stored) << l.in;
        EXPECT_EQ(errors.empty(), l.ok) << l.in;
    }
    s.SetSocksServer("   ");
    EXPECT_FALSE(s.ServerAssigned());
    s.SetSocksServer(" proxy.example ");
    EXPECT_TRUE(s.ServerAssigned());
    EXPECT_EQ(s.SocksServer(), "proxy.example");

    // Without a handler the error path throws.
    TCustomSocksWSocket t;
    EXPECT_THROW(t.SetSocksLevel("9"), ESocketException);

    peers::LoopHost host;
    ASSERT_TRUE(host.Listen());
    TCustomSocksWSocket open;
    open.OnError = s.OnError;
    open.Addr = "127.0.0.1";
    open.Port = std::to_string(host.Port());
    open.Connect();
    ASSERT_TRUE(WaitFor([&] { return open.State() == wsConnected; }));
    errors.clear();
    open.SetSocksServer("127.0.0.1");
    open.SetSocksPort("1080");
    open.SetSocksLevel("4");
    EXPECT_EQ(errors, (std::vector<std::string>{"Can't change socks server if not closed",
                                                "Can't change socks port if not closed",
                                                "Can't change socks level if not closed"}));
    EXPECT_FALSE(open.ServerAssigned());

    // A proxied connect that cannot start reports through the error path and stays closed.
    TCustomSocksWSocket bad;
    bad.OnError = s.OnError;
    errors.clear();
    bad.SetSocksServer("127.0.0.1");
    bad.SetSocksPort("no-such-service");
    bad.Addr = "h";
    bad.Port = "23";
    bad.Connect();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].rfind("connect: ", 0), 0u);
    EXPECT_EQ(bad.State(), wsClosed);
    bad.Proto = "udp";
    bad.SetSocksPort("1080");
    bad.Connect();
    EXPECT_EQ(errors.back(), "tcp is the only protocol supported thru socks server");
}

}  // namespace
