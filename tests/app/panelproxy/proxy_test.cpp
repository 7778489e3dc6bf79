// The panel's proxy slots against real proxies: danted as SOCKS4 for a slot of level 2,
// microsocks as SOCKS5 with a password, tinyproxy's HTTP CONNECT; slots 5 and -1 direct.
#include "app/model/global.h"
#include "app/session/tnemulvtpanel.h"
#include "common/paneltest.h"
#include "net/telnet/netpeers.h"
#include "term/tnemulvt.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace norva;
using paneltest::RecordingDesktop;

namespace {

// Restores the global proxy slots on scope exit, so a test's changes, including one the connect
// makes, do not leak into other tests.
struct SlotsBack {
    std::array<TSocksSetting, kProxySlots> saved = SocksSettings;
    ~SlotsBack() { SocksSettings = saved; }
};

// Reads the local port bound to the socket. It returns -1 when getsockname fails. The port is
// converted from network byte order.
int LocalPort(qintptr fd) {
    sockaddr_in a{};
    socklen_t n = sizeof a;
    if (getsockname(static_cast<int>(fd), reinterpret_cast<sockaddr*>(&a), &n) != 0) return -1;
    return ntohs(a.sin_port);
}

// Connects a board site through proxy slot `slot` to a greeting host; true when the
// greeting came and the host heard us. direct tells whether the host saw our own socket.
void ExpectThrough(int slot, bool wantDirect) {
    peers::LoopHost host;
    host.Greeting = "hello";
    ASSERT_TRUE(host.Listen());
    RecordingDesktop desk;
    TTnEmulVTPanel panel{TheDesktop()};
    TSiteRecord r = paneltest::BoardSite(host.Port());
    r.UseProxy = 1;
    r.ProxySlot = slot;
    panel.SetSite(r);
    std::string got;
    // Collects everything the emulator receives, so the greeting can be found across reads.
    panel.GetEmulator()->OnDataAvailable = [&](TTnEmulVT*, char* b, int& n) { got.append(b, size_t(n)); };
    panel.Connect();
    ASSERT_TRUE(peers::WaitFor([&] { return got.find("hello") != std::string::npos; }, 20000)) << slot;
    // Proves the path works both ways: the host must see text sent from the panel.
    panel.SendMacro("ping", {});
    ASSERT_TRUE(peers::WaitFor([&] { return host.Received.find("ping") != std::string::npos; })) << slot;
    const int ours = LocalPort(panel.GetEmulator()->TelnetCnx()->Socket()->SocketDescriptor());
    // The host sees our socket's own port only on a direct connection. Through a proxy it sees the
    // proxy's outgoing port.
    EXPECT_EQ(host.Client->peerPort() == ours, wantDirect) << slot;
    panel.Abort();
}

void WriteFile(const QString& path, const std::string& text) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text.data(), qint64(text.size()));
}

TEST(PanelProxy, DantedSocks4ForALevelTwoSlot) {
    if (!peers::HaveProgram("/usr/sbin/danted")) GTEST_SKIP() << "dante-server not installed";
    SlotsBack back;
    QTemporaryDir dir;
    peers::Peer d;
    // Start passes the chosen port to the lambda, which writes the config before the program is
    // run.
    const uint16_t port = d.Start("/usr/sbin/danted", [&](uint16_t port) {
        std::string text = "logoutput: stderr\ninternal: 127.0.0.1 port = " + std::to_string(port) +
                           "\nexternal: 127.0.0.1\nclientmethod: none\nsocksmethod: none\n";
        // The user lines are added only when running as root.
        if (geteuid() == 0) text += "user.privileged: root\nuser.unprivileged: nobody\n";
        text += "client pass { from: 127.0.0.0/8 to: 0.0.0.0/0 }\n"
                "socks pass { from: 127.0.0.0/8 to: 0.0.0.0/0 protocol: tcp }\n";
        WriteFile(dir.filePath("danted.conf"), text);
        return QStringList{"-f", dir.filePath("danted.conf"), "-p", dir.filePath("pid")};
    });
    ASSERT_NE(port, 0) << d.Output().toStdString();
    // The slot is given level 2. The check after the connect expects the slot's Level to read 4.
    SocksSettings[2] = {"127.0.0.1", std::to_string(port), 2, false, "", ""};
    ExpectThrough(2, false);
    EXPECT_EQ(SocksSettings[2].Level, 4);
}

TEST(PanelProxy, MicrosocksSocks5WithPassword) {
    if (!peers::HaveProgram("/usr/bin/microsocks")) GTEST_SKIP() << "microsocks not installed";
    SlotsBack back;
    peers::Peer m;
    const uint16_t port = m.Start("/usr/bin/microsocks", [](uint16_t port) {
        // The user name and password here must match those stored in slot 0.
        return QStringList{"-i", "127.0.0.1", "-p", QString::number(port), "-u", "bob", "-P", "s3cret"};
    });
    ASSERT_NE(port, 0) << m.Output().toStdString();
    SocksSettings[0] = {"127.0.0.1", std::to_string(port), 5, true, "bob", "s3cret"};
    ExpectThrough(0, false);
}

TEST(PanelProxy, TinyproxyConnect) {
    if (!peers::HaveProgram("/usr/bin/tinyproxy")) GTEST_SKIP() << "tinyproxy not installed";
    SlotsBack back;
    QTemporaryDir dir;
    peers::Peer t;
    const uint16_t port = t.Start("/usr/bin/tinyproxy", [&](uint16_t port) {
        WriteFile(dir.filePath("tp.conf"), "Port " + std::to_string(port) +
                                               "\nListen 127.0.0.1\nTimeout 30\nMaxClients 20\nAllow 127.0.0.1\n"
                                               "LogLevel Critical\n");
        return QStringList{"-d", "-c", dir.filePath("tp.conf")};
    });
    ASSERT_NE(port, 0) << t.Output().toStdString();
    // Slot 4 is given level 3, the setting used here for the HTTP CONNECT proxy.
    SocksSettings[4] = {"127.0.0.1", std::to_string(port), 3, false, "", ""};
    ExpectThrough(4, false);
}

TEST(PanelProxy, SlotsOutsideTheFiveGoDirect) {
    SlotsBack back;
    // every slot names a proxy nobody runs: a proxied connect would fail
    std::vector<std::unique_ptr<peers::ClosedPort>> none;
    // Every slot points at a closed port. A connect that used any slot would fail, so reaching the
    // host proves the slot was bypassed.
    for (auto& s : SocksSettings) {
        none.push_back(std::make_unique<peers::ClosedPort>());
        s = {"127.0.0.1", std::to_string(none.back()->Port()), 5, false, "", ""};
    }
    // Slot 5 and slot -1 must both connect directly, with the host seeing our own port.
    ExpectThrough(5, true);
    ExpectThrough(-1, true);
}

}  // namespace
