// The SSH socket and a whole connection over it: direct and through real proxies
// (microsocks, tinyproxy) to OpenSSH's sshd, and a ZModem download run by sz on the host.
#include "peers.h"

#include "net/sshsock/sshwsock.h"
#include "net/telnet/tncnx.h"
#include "net/zmodem/zpmodem.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <fstream>
#include <unistd.h>
#include <random>
#include <sstream>

using namespace norva;
using namespace peers;

namespace {

// One sshd serves every test in this file. The function-local static is built on the first call
// and lives until the program exits, so all tests reach it on the same port.
Sshd& SharedSshd() {
    static Sshd s;
    return s;
}

// A proxy program on a loopback port it bound itself.
struct Proxy {
    QProcess proc;
    int port = 0;
    // Holds the config file that the argument builder writes for tinyproxy.
    QTemporaryDir dir;
    // Merges stderr into stdout so that one readAll shows all the proxy printed when startup
    // fails. StartOnOwnPort gives 0 when no port was bound, and Start turns that into false.
    bool Start(const QString& program, const std::function<QStringList(quint16)>& args) {
        proc.setProcessChannelMode(QProcess::MergedChannels);
        port = testkit::StartOnOwnPort(proc, program, args);
        return port != 0;
    }
    // Sends SIGTERM and waits up to three seconds, then kills the proxy, so that no proxy outlives
    // its case.
    ~Proxy() {
        proc.terminate();
        if (!proc.waitForFinished(3000)) proc.kill();
    }
};

// A socket as the connection uses it, with the user-facing seams answered by the test.
struct SockLink {
    TSSHWSocket sock;
    std::string screen;
    std::vector<std::string> errors;
    std::vector<uint16_t> connected, closedCodes;
    int hostKeyQuestions = 0, prompts = 0;
    // Each callback records what a user would have seen. Host key questions are counted and
    // accepted. Credential prompts are counted and declined by returning false, so a test
    // expecting no prompt can check that prompts stays 0.
    SockLink(const std::string& knownHosts, const TestUser& user) {
        sock.SetSSH(true);
        sock.KnownHostsPath = knownHosts;
        sock.TermType = "vt100";
        sock.SetTermSize(80, 24);
        sock.SetCredentials(user.name, user.password);
        sock.OnHostKeyQuestion = [this](auto&&...) { ++hostKeyQuestions; return true; };
        sock.OnCredentials = [this](auto&&...) { ++prompts; return false; };
        sock.OnSSHError = [this](const std::string& m) { errors.push_back(m); };
        sock.OnSessionConnected = [this](TCustomWSocket*, uint16_t e) { connected.push_back(e); };
        sock.OnSessionClosed = [this](TCustomWSocket*, uint16_t e) { closedCodes.push_back(e); };
        // Reads in 2 KiB pieces until Receive returns 0 or less, so all bytes of one notification
        // reach screen in order.
        sock.OnDataAvailable = [this](TCustomWSocket*, uint16_t) {
            char buf[2048];
            int n;
            while ((n = sock.Receive(buf, sizeof buf)) > 0) screen.append(buf, size_t(n));
        };
    }
    // Waits until the socket takes a zero-length Send (returns 0; before the channel exists it
    // returns -1) or the session has closed. It then sends s and reports whether every byte was
    // taken. If the session closed first, the final Send decides the result.
    bool Type(const std::string& s) {
        WaitFor([&] { return !closedCodes.empty() || sock.Send("", 0) == 0; });
        return sock.Send(s.data(), int(s.size())) == int(s.size());
    }
    // Stops waiting as soon as the text shows or the session closes. The second find tells which
    // of the two happened, so a closed session without the text gives false instead of waiting out
    // the timeout.
    bool WaitScreen(const std::string& t) {
        return WaitFor([&] { return screen.find(t) != std::string::npos || !closedCodes.empty(); }) &&
               screen.find(t) != std::string::npos;
    }
};

class SSHSocket : public ::testing::Test {
protected:
    // TestUser::Get gives an empty name when no throwaway login could be made, and the test is
    // then skipped. Otherwise the shared sshd must be running.
    void SetUp() override {
        user = TestUser::Get();
        if (user.name.empty()) GTEST_SKIP() << "needs root to make a throwaway login for sshd";
        ASSERT_TRUE(SharedSshd().Ok()) << SharedSshd().Error();
    }
    TestUser user;
    // A per-test directory. The known_hosts path inside it does not exist until something writes
    // it, so each test's first connection finds the host absent from the file.
    QTemporaryDir home;
};

// Runs the same session three ways: straight to sshd, through microsocks and through tinyproxy.
// Each run checks TERM, the first and the changed terminal size, the protocol and a clean exit.
TEST_F(SSHSocket, DirectAndThroughProxies) {
    Sshd& sshd = SharedSshd();
    struct Case {
        const char* name;
        const char* program;
        std::string level;  // "" direct
    } cases[] = {
        {"direct", "", ""},
        {"socks5_microsocks", "/usr/bin/microsocks", "5"},
        {"http_connect_tinyproxy", "/usr/bin/tinyproxy", "3"},
    };
    const std::string kh = home.filePath("known_hosts").toStdString();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Proxy proxy;
        // An empty program is the direct case: no proxy starts, and proxy.port stays 0 unused
        // because level is empty too.
        if (*c.program) {
            // A missing proxy fails only this case and moves on to the next one, where GTEST_SKIP
            // would end the whole test.
            if (!QFile::exists(c.program)) {
                ADD_FAILURE() << c.program << " is not installed";
                continue;
            }
            const bool socks = c.level == "5";
            // Called by StartOnOwnPort with the port to listen on. microsocks takes it on the
            // command line. tinyproxy reads it from a config file in the proxy's directory, which
            // admits only loopback clients and CONNECT to sshd's port; -d keeps it in the
            // foreground under QProcess.
            auto args = [&](quint16 port) -> QStringList {
                if (socks) return {"-i", "127.0.0.1", "-p", QString::number(port)};
                const QString conf = proxy.dir.filePath("tinyproxy.conf");
                QFile f(conf);
                f.open(QIODevice::WriteOnly);
                f.write(QString("Port %1\nListen 127.0.0.1\nAllow 127.0.0.1\nConnectPort %2\n"
                                "LogLevel Critical\nMaxClients 10\n")
                            .arg(port).arg(sshd.Port()).toUtf8());
                return {"-d", "-c", conf};
            };
            // On failure, prints the proxy's merged output, which is why Start merges its
            // channels.
            ASSERT_TRUE(proxy.Start(c.program, args)) << proxy.proc.readAll().toStdString();
        }
        SockLink link(kh, user);
        link.sock.Addr = "127.0.0.1";
        link.sock.Port = std::to_string(sshd.Port());
        // The socket still names sshd's address and port as its target; only in the proxy cases is
        // it told to reach that target through the proxy.
        if (!c.level.empty()) {
            link.sock.SetSocksServer("127.0.0.1");
            link.sock.SetSocksPort(std::to_string(proxy.port));
            link.sock.SetSocksLevel(c.level);
        }
        link.sock.Connect();
        ASSERT_TRUE(WaitFor([&] { return !link.connected.empty(); }));
        // The test expects code 0 from the connected callback on every path.
        EXPECT_EQ(link.connected.front(), 0);
        // Nothing of the owner's reaches the server before the channel exists.
        EXPECT_EQ(link.sock.Send("early\r", 6), -1);
        // stty size prints rows then columns, so the 80x24 set in SockLink shows as "24 80". $TERM
        // must carry the TermType given to the socket.
        ASSERT_TRUE(link.Type("echo T=$TERM; stty size\n"));
        EXPECT_TRUE(link.WaitScreen("T=vt100")) << link.screen;
        EXPECT_TRUE(link.WaitScreen("24 80")) << link.screen;
        // A size change on a running session must reach the pty: 90 columns by 33 rows reads "33
        // 90".
        link.sock.SetTermSize(90, 33);
        link.Type("stty size\n");
        EXPECT_TRUE(link.WaitScreen("33 90")) << link.screen;
        EXPECT_EQ(link.sock.Protocol, TSSHProtocol::SSH2);
        // exit ends the login shell and the session closes. With the stored password correct,
        // there must be no error and no credential prompt.
        link.Type("exit\n");
        EXPECT_TRUE(WaitFor([&] { return !link.closedCodes.empty(); }));
        EXPECT_TRUE(link.errors.empty()) << link.errors.front();
        EXPECT_EQ(link.prompts, 0);
    }
}

// A host whose program reads nothing: once the channel's window is used up, what is sent
// waits in the channel, not in the link's queue, and the socket reports it as held back
// so that a sender pacing itself by the queue (ZModem) stops too.
TEST_F(SSHSocket, BytesWaitingForTheWindowAreHeldAbove) {
    Sshd& sshd = SharedSshd();
    SockLink link(home.filePath("known_hosts").toStdString(), user);
    link.sock.Addr = "127.0.0.1";
    link.sock.Port = std::to_string(sshd.Port());
    link.sock.Connect();
    // stty raw -echo stops the pty from echoing the flood back, and sleep 60 leaves nothing
    // reading. The marker is typed as $((6*7)), so "asleep-42" can come only from the shell's
    // output, not from the echoed command.
    ASSERT_TRUE(link.Type("stty raw -echo; echo asleep-$((6*7)); sleep 60\n"));
    ASSERT_TRUE(link.WaitScreen("asleep-42")) << link.screen;
    EXPECT_EQ(link.sock.BytesHeldAbove(), 0);
    // Eight sends of 1 MiB each, 8 MiB in all. Each must be taken whole even though the host reads
    // none of it.
    const std::string block(1 << 20, 'x');
    for (int i = 0; i < 8; ++i) ASSERT_EQ(link.sock.Send(block.data(), int(block.size())), int(block.size()));
    // The host's window is a few MiB at most: the rest stays in the channel.
    EXPECT_TRUE(WaitFor([&] { return link.sock.BytesHeldAbove() > 2 * (1 << 20) && link.sock.BytesToWrite() == 0; }))
        << link.sock.BytesHeldAbove() << " held, " << link.sock.BytesToWrite() << " queued";
    // The bytes held back can never exceed what was sent: 8 << 20 is 8 MiB.
    EXPECT_LE(link.sock.BytesHeldAbove(), 8 << 20);
    // Ends with Abort, as the sleeping shell would never read an exit.
    link.sock.Abort();
}

// The host's key as a user's own ~/.ssh/known_hosts holds it (hashed by ssh-keyscan -H,
// amid comments and other hosts' lines): the host is known, no question is asked; the
// same file with another key for the host refuses it.
TEST_F(SSHSocket, ALineFromTheUsersKnownHostsIsHonoured) {
    if (!QFile::exists("/usr/bin/ssh-keyscan")) GTEST_SKIP() << "ssh-keyscan is not installed";
    Sshd& sshd = SharedSshd();
    QProcess scan;
    // -H makes ssh-keyscan write hashed host names, and -t dsa asks only for the DSA key, the type
    // the second half generates.
    scan.start("/usr/bin/ssh-keyscan", {"-H", "-t", "dsa", "-p", QString::number(sshd.Port()), "127.0.0.1"});
    ASSERT_TRUE(scan.waitForFinished(30000));
    const std::string lines = scan.readAllStandardOutput().toStdString();
    // The |1| prefix shows the host names were hashed, so the host can be found only by hashing
    // its name.
    ASSERT_NE(lines.find("|1|"), std::string::npos) << lines;
    const std::string kh = home.filePath("known_hosts").toStdString();
    {
        // The unrelated host and the comment come before the keyscan lines, so the match has to be
        // found among other entries.
        std::ofstream(kh) << "# copied from ~/.ssh/known_hosts\n"
                             "other.example,10.9.9.9 ssh-ed25519 "
                             "AAAAC3NzaC1lZDI1NTE5AAAAIOMqqnkVzrm0SdG6UOoqKLsabgH5C9okWi0dh2l9GKJl\n"
                          << lines;
    }
    SockLink link(kh, user);
    link.sock.Addr = "127.0.0.1";
    link.sock.Port = std::to_string(sshd.Port());
    link.sock.Connect();
    ASSERT_TRUE(link.Type("echo KNOWN-$((3+4))\n"));
    EXPECT_TRUE(link.WaitScreen("KNOWN-7")) << link.screen;
    // No question means the host was recognised from the file alone.
    EXPECT_EQ(link.hostKeyQuestions, 0);
    EXPECT_TRUE(link.errors.empty()) << link.errors.front();
    link.sock.Close();

    // The host's key replaced by another's: the host's key has changed.
    QProcess keygen;
    // A new DSA key pair without passphrase or comment. Only its public blob is used, as a key the
    // host does not have.
    keygen.start("/usr/bin/ssh-keygen", {"-q", "-t", "dsa", "-N", "", "-C", "", "-f", home.filePath("other")});
    ASSERT_TRUE(keygen.waitForFinished(30000));
    std::string type, key;
    std::ifstream(home.filePath("other.pub").toStdString()) >> type >> key;
    ASSERT_EQ(type, "ssh-dss");
    std::string other;
    std::istringstream in(lines);
    // Copies each keyscan line with the same hashed host field and key type but the new key,
    // skipping comments. The result names the host under a key it does not offer.
    for (std::string line; std::getline(in, line);) {
        std::istringstream f(line);
        std::string hosts, t, k;
        if (f >> hosts >> t >> k && !hosts.starts_with('#')) other += hosts + " " + t + " " + key + "\n";
    }
    std::ofstream(kh) << other;
    SockLink refused(kh, user);
    refused.sock.Addr = "127.0.0.1";
    refused.sock.Port = std::to_string(sshd.Port());
    refused.sock.Connect();
    // A mismatching key must end the connection without asking. There is no question and an error
    // is reported, and no shell prompt ($) ever reaches the screen.
    EXPECT_TRUE(WaitFor([&] { return !refused.closedCodes.empty(); }, 30000));
    EXPECT_EQ(refused.hostKeyQuestions, 0);
    EXPECT_FALSE(refused.errors.empty());
    EXPECT_EQ(refused.screen.find("$"), std::string::npos) << refused.screen;
}

// A wrong stored password brings one dialog, prefilled with it. The password typed there is kept
// on the socket and used on the next connection without a second dialog.
TEST_F(SSHSocket, StoredPasswordOnceThenTheDialog) {
    Sshd& sshd = SharedSshd();
    SockLink link(home.filePath("known_hosts").toStdString(), user);
    link.sock.SetCredentials(user.name, "wrong");
    std::vector<std::string> shownPasswords;
    // Records the prefilled password and answers with the right one. It returns true, where
    // SockLink's default returns false.
    link.sock.OnCredentials = [&](const std::string& host, std::string&, std::string& p, bool focus) {
        ++link.prompts;
        EXPECT_EQ(host, "127.0.0.1");
        EXPECT_TRUE(focus);
        shownPasswords.push_back(p);
        p = user.password;
        return true;
    };
    link.sock.Addr = "127.0.0.1";
    link.sock.Port = std::to_string(sshd.Port());
    link.sock.Connect();
    ASSERT_TRUE(link.Type("echo IN-$((2+3))\n"));
    EXPECT_TRUE(link.WaitScreen("IN-5"));
    EXPECT_EQ(shownPasswords, std::vector<std::string>{"wrong"});  // prefilled
    EXPECT_EQ(link.sock.Password, user.password);                  // kept on the socket
    link.sock.Close();
    // The next connection offers the typed password, and the dialog stays closed.
    link.screen.clear();
    link.closedCodes.clear();
    link.sock.Connect();
    ASSERT_TRUE(link.Type("echo AGAIN-$((2+4))\n"));
    EXPECT_TRUE(link.WaitScreen("AGAIN-6"));
    EXPECT_EQ(link.prompts, 1);
    link.sock.Close();
}

// An empty stored password brings the dialog at once. The socket is closed from inside it, and the
// dialog still answers afterwards; this must not log in, report a second close or raise an error.
TEST_F(SSHSocket, ClosedWhileTheDialogIsOpen) {
    Sshd& sshd = SharedSshd();
    SockLink link(home.filePath("known_hosts").toStdString(), user);
    link.sock.SetCredentials(user.name, "");
    link.sock.OnCredentials = [&](const std::string&, std::string&, std::string& p, bool) {
        ++link.prompts;
        link.sock.Close();  // the tab is closed while the dialog is up
        // Lets 200 ms pass inside the callback after the close, as a user reading the dialog
        // would.
        WaitFor([] { return false; }, 200);
        p = user.password;
        return true;
    };
    link.sock.Addr = "127.0.0.1";
    link.sock.Port = std::to_string(sshd.Port());
    link.sock.Connect();
    EXPECT_TRUE(WaitFor([&] { return !link.closedCodes.empty(); }));
    // A further 300 ms gives a late second close or an error time to appear before the counts are
    // checked.
    WaitFor([] { return false; }, 300);
    EXPECT_EQ(link.prompts, 1);
    EXPECT_EQ(link.closedCodes.size(), 1u);
    EXPECT_TRUE(link.errors.empty()) << link.errors.front();
    // After the close the socket is back in its TCP phase and refuses data, as before a channel
    // exists.
    EXPECT_EQ(link.sock.Phase(), TSSHSocketState::Tcp);
    EXPECT_EQ(link.sock.Send("x", 1), -1);
}

// Pseudo-random bytes that repeat on every run for a given seed. Each char keeps the low 8 bits of
// a 32-bit mt19937 draw, so every byte value can occur.
std::string Bytes(size_t n, unsigned seed) {
    std::mt19937 g(seed);
    std::string s(n, '\0');
    for (auto& c : s) c = char(g());
    return s;
}

// Logs in through TTnCnx with ZModem enabled, and sz on the host sends a 300000-byte file that is
// compared byte for byte. If rz is installed, a 60000-byte file then goes the other way.
TEST_F(SSHSocket, ZModemBothWaysOverSSH) {
    if (!QFile::exists("/usr/bin/sz")) GTEST_SKIP() << "lrzsz is not installed";
    Sshd& sshd = SharedSshd();
    QTemporaryDir downloads;
    // The file lives in the test user's home, where the login shell starts.
    const std::string sent = Bytes(300000, 7);
    // The file goes straight into the login's home, assumed to be /home/<name>. chmod 0644 lets
    // the login read a file the test process created.
    const std::string remote = "/home/" + user.name + "/over-ssh.bin";
    {
        std::ofstream(remote, std::ios::binary) << sent;
    }
    ::chmod(remote.c_str(), 0644);

    TTnCnx cnx;
    std::string screen;
    int rzEnds = 0, szEnds = 0;
    // Set by the factory below when the connection makes its ZModem engine; it stays null until
    // then.
    TzpModem* engine = nullptr;
    std::string upload;
    cnx.SetAddress("127.0.0.1", std::to_string(sshd.Port()));
    cnx.SetTermType("vt100");
    cnx.SetIsSSH(true);
    cnx.SetSSHCredentials(user.name, user.password);
    cnx.Socket()->KnownHostsPath = home.filePath("known_hosts").toStdString();
    cnx.Socket()->OnHostKeyQuestion = [](auto&&...) { return true; };
    std::vector<std::string> errors;
    cnx.Socket()->OnSSHError = [&](const std::string& m) { errors.push_back(m); };
    cnx.SetZModemEnabled(true);
    cnx.SetDownloadPath(downloads.path().toStdString() + "/");
    cnx.OnDataAvailable = [&](TTnCnx*, const char* b, int n) { screen.append(b, size_t(n)); };
    cnx.OnRZEnd = [&](TTnCnx*) { ++rzEnds; };
    cnx.OnSZEnd = [&](TTnCnx*) { ++szEnds; };
    // Keeps a raw pointer to the engine. ChooseFile answers with upload's value at the time of the
    // call: still empty during the download, and set before rz runs.
    cnx.SetEngineFactory([&](TTnCnx& owner) -> std::unique_ptr<TZModemEngine> {
        auto e = std::make_unique<TzpModem>(owner);
        engine = e.get();
        e->ChooseFile = [&] { engine->Core().FileChosen(upload); };
        return e;
    });
    cnx.Connect();
    // The zero-length SendStr returning 0 is the same probe that Type uses to see that the channel
    // takes data.
    ASSERT_TRUE(WaitFor([&] { return cnx.Socket()->Phase() == TSSHSocketState::Running && cnx.SendStr("") == 0; }));
    ASSERT_TRUE(WaitFor([&] { return cnx.SendStr("echo ready-$((3*4))\r") > 0; }));
    ASSERT_TRUE(WaitFor([&] { return screen.find("ready-12") != std::string::npos; })) << screen;
    cnx.SendStr("sz -q over-ssh.bin\r");
    // OnRZEnd counts receives finished on this side. The 60 s allow for 300000 bytes through the
    // pty.
    ASSERT_TRUE(WaitFor([&] { return rzEnds > 0; }, 60000)) << "download did not end";
    ASSERT_NE(engine, nullptr);
    EXPECT_TRUE(engine->LastTransferOk()) << engine->Core().OutcomeText();
    std::ifstream in(downloads.path().toStdString() + "/over-ssh.bin", std::ios::binary);
    std::stringstream got;
    got << in.rdbuf();
    EXPECT_TRUE(got.str() == sent) << "downloaded file differs (" << got.str().size() << " bytes)";
    // After the transfer the terminal must work again: the shell's answer must show on a cleared
    // screen.
    screen.clear();
    cnx.SendStr("echo back-$((40+2))\r");
    EXPECT_TRUE(WaitFor([&] { return screen.find("back-42") != std::string::npos; })) << screen;

    // Upload: rz on the host takes a local file through the channel.
    if (QFile::exists("/usr/bin/rz")) {
        const std::string up = Bytes(60000, 8);
        upload = downloads.path().toStdString() + "/to-host.bin";
        {
            std::ofstream(upload, std::ios::binary) << up;
        }
        const std::string target = "/home/" + user.name + "/to-host.bin";
        ::unlink(target.c_str());
        cnx.SendStr("rz -q\r");
        ASSERT_TRUE(WaitFor([&] { return szEnds > 0; }, 60000)) << "upload did not end";
        EXPECT_TRUE(engine->LastTransferOk()) << engine->Core().OutcomeText();
        std::string got2;
        // Reads the host file again until it holds at least as many bytes as were sent, for up to
        // 10 s. The comparison below then reports a short or differing file.
        WaitFor([&] {
            std::ifstream f(target, std::ios::binary);
            std::stringstream ss;
            ss << f.rdbuf();
            got2 = ss.str();
            return got2.size() >= up.size();
        }, 10000);
        EXPECT_TRUE(got2 == up) << "uploaded file differs (" << got2.size() << " bytes)";
    }
    EXPECT_TRUE(errors.empty()) << errors.front();
    cnx.Close();
}

}  // namespace
