// SSH-1.5 against a scripted protocol-1.5 peer (no SSH-1 server exists in Debian); the peer
// itself is first checked against the real SSH-1 client, ssh1.
#include "peers.h"

#include "net/sshsession/ssh1session.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace norva;
using namespace peers;

namespace {

const QString kPeer = QStringLiteral(NORVA_TEST_DATA) + "/ssh1_peer.py";

// Every peer gets port 0 and the password s3cret ahead of the case's own arguments; the port in
// use is read from its PORT line by PyPeer.
class Ssh1Peer : public PyPeer {
public:
    explicit Ssh1Peer(const QStringList& args)
        : PyPeer(kPeer, QStringList{"--port", "0", "--password", "s3cret"} + args) {}
};

// The dotted path becomes a single import statement, so true means that module imports under
// /usr/bin/python3.
bool HavePython() { return peers::HavePython("cryptography.hazmat.primitives.ciphers"); }

// Checks the scripted peer itself against ssh1 driven by sshpass, so the norva tests below rest on
// a peer a real client also accepts.
TEST(Ssh1PeerCheck, RealSsh1ClientLogsIn) {
    if (!HavePython()) GTEST_SKIP() << "/usr/bin/python3 with python3-cryptography is missing";
    if (!QFile::exists("/usr/bin/ssh1") || !QFile::exists("/usr/bin/sshpass"))
        GTEST_SKIP() << "ssh1 (openssh-client-ssh1) and sshpass are needed to check the peer";
    Ssh1Peer peer({"--once"});
    ASSERT_NE(peer.port, 0) << peer.Log();
    QTemporaryDir dir;
    // ssh1 uses single DES through the library's legacy provider.
    const QString cnf = dir.filePath("openssl.cnf");
    QFile f(cnf);
    f.open(QIODevice::WriteOnly);
    // Turns on both the default and the legacy provider; OPENSSL_CONF below points only the ssh1
    // process at this file.
    f.write("openssl_conf = init\n[init]\nproviders = prov\n[prov]\ndefault = on\nlegacy = on\n"
            "[on]\nactivate = 1\n");
    f.close();
    QProcess ssh1;
    auto env = QProcessEnvironment::systemEnvironment();
    env.insert("OPENSSL_CONF", cnf);
    ssh1.setProcessEnvironment(env);
    ssh1.setProcessChannelMode(QProcess::MergedChannels);
    // -F /dev/null, no host-key checking and /dev/null as known-hosts file keep the user's own
    // configuration and keys out; -tt forces a terminal and -c 3des fixes the cipher.
    ssh1.start("/usr/bin/sshpass", {"-p", "s3cret", "/usr/bin/ssh1", "-1", "-tt", "-c", "3des", "-F",
                                    "/dev/null", "-o", "StrictHostKeyChecking=no", "-o",
                                    "UserKnownHostsFile=/dev/null", "-p", QString::number(peer.port),
                                    "bob@127.0.0.1"});
    std::string out;
    QObject::connect(&ssh1, &QProcess::readyRead, [&] { out += ssh1.readAll().toStdString(); });
    ASSERT_TRUE(WaitFor([&] { return out.find("Welcome") != std::string::npos; })) << out << peer.Log();
    // Three commands in one write; after exit, ssh1 should end and the peer should log the exit
    // confirmation and an accepted password.
    ssh1.write("err\nx11\nexit\n");
    EXPECT_TRUE(WaitFor([&] { return ssh1.state() == QProcess::NotRunning; }));
    EXPECT_NE(out.find("on-stderr"), std::string::npos) << out;
    EXPECT_NE(out.find("x11-refused-7"), std::string::npos) << out;
    EXPECT_TRUE(peer.WaitLog("EXIT_CONFIRMATION")) << peer.Log();
    EXPECT_NE(peer.Log().find("PASSWORD ok"), std::string::npos);
}

class Ssh1 : public ::testing::Test {
protected:
    void SetUp() override {
        if (!HavePython()) GTEST_SKIP() << "/usr/bin/python3 with python3-cryptography is missing";
    }
    // Starts with an empty stored password; each test sets its own. Session-connected codes from
    // every link go into the fixture's connected vector.
    std::unique_ptr<Link> NewLink() {
        auto l = std::make_unique<Link>(home.filePath("known_hosts").toStdString());
        l->client.SetCredentials("bob", "");
        l->client.OnSessionConnected = [this](int e) { connected.push_back(e); };
        return l;
    }
    QTemporaryDir home;
    std::vector<int> connected;
};

TEST_F(Ssh1, ShellStreamAndExit) {
    Ssh1Peer peer({});
    ASSERT_NE(peer.port, 0) << peer.Log();
    auto link = NewLink();
    link->client.SetCredentials(link->client.UserName(), "s3cret");
    link->Connect("127.0.0.1", peer.port);
    ASSERT_TRUE(link->WaitScreen("Welcome term=vt100 rows=24 cols=80")) << link->screen << peer.Log();
    EXPECT_EQ(connected, std::vector<int>{0});  // the second connected event, at shell start
    EXPECT_EQ(link->prompts, 0);
    // known_hosts lies in a fresh temporary folder, so the key is unknown: asked once and
    // accepted, since acceptHostKey is true by default.
    EXPECT_EQ(link->hostKeyQuestions, 1);

    // The session id both sides derived.
    auto* s1 = dynamic_cast<TSSH1Session*>(link->client.Session());
    ASSERT_NE(s1, nullptr);
    std::string hex;
    // Lowercase hex, high nibble first: a byte 0x3a becomes "3a". Finding it in the peer's
    // SESSIONID line shows both ends derived the same id.
    for (unsigned char c : s1->Kex.SessionId) hex += "0123456789abcdef"[c >> 4], hex += "0123456789abcdef"[c & 15];
    EXPECT_NE(peer.Log().find("SESSIONID " + hex), std::string::npos) << peer.Log();

    link->client.SetTermSize(100, 30);
    EXPECT_TRUE(link->WaitScreen("winsize rows=30 cols=100"));  // rows first on the wire
    link->Type("err\nx11\n");
    EXPECT_TRUE(link->WaitScreen("on-stderr"));
    EXPECT_TRUE(link->WaitScreen("x11-refused-7"));
    link->Type("pieces\n");
    EXPECT_TRUE(link->WaitScreen("pieces="));
    // 1299 bytes plus the newline make 1300, which the peer reports as pieces of 512, 512 and 276
    // (512+512+276 = 1300).
    std::string paste(1299, 'p');
    link->Type(paste + "\n");
    link->Type("pieces\n");
    EXPECT_TRUE(link->WaitScreen("pieces=512,512,276\r\n")) << link->screen;

    link->Type("exit\n");
    EXPECT_TRUE(link->WaitClosed());
    // A clean end: the peer logs its disconnect and the exit confirmation, and the client reports
    // no error.
    EXPECT_TRUE(peer.WaitLog("DISCONNECT end")) << peer.Log();
    EXPECT_NE(peer.Log().find("EXIT_CONFIRMATION"), std::string::npos);
    EXPECT_TRUE(link->errors.empty()) << link->errors.front();
}

TEST_F(Ssh1, LoginVariantsAndErrors) {
    struct Case {
        const char* name;
        QStringList args;
        std::string stored;
        std::vector<std::string> typed;
        int prompts;
        std::string error;  // empty: the shell starts
    } cases[] = {
        {"no_password_needed", {"--nopass"}, "", {}, 0, ""},
        {"server_key_larger_than_host_key", {"--swap"}, "s3cret", {}, 0, ""},
        {"wrong_passwords_ask_again_each_time", {}, "bad", {"bad2", "bad3", "s3cret"}, 3, ""},
        {"no_triple_des", {"--no3des"}, "s3cret", {}, 0, "Server do not support my cipher"},
        {"bad_crc", {"--badcrc"}, "s3cret", {}, 0, "Bad CRC"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Ssh1Peer peer(c.args);
        ASSERT_NE(peer.port, 0) << peer.Log();
        auto link = NewLink();
        link->client.SetCredentials(link->client.UserName(), c.stored);
        size_t next = 0;
        // Hands out the typed passwords in order, one per prompt, and cancels once they run out;
        // in wrong_passwords_ask_again_each_time the stored "bad" fails, then "bad2" and "bad3"
        // fail and "s3cret" logs in, three prompts in all. A user name is set in every case, so
        // the focus is expected on the password.
        link->answer = [&](std::string&, std::string& p, bool focusPassword) {
            EXPECT_TRUE(focusPassword);
            if (next >= c.typed.size()) return false;
            p = c.typed[next++];
            return true;
        };
        link->Connect("127.0.0.1", peer.port);
        // Success cases must reach the shell with no error; failure cases must close with the
        // expected error as the only one.
        if (c.error.empty()) {
            EXPECT_TRUE(link->WaitScreen("Welcome")) << link->screen << peer.Log();
            EXPECT_TRUE(link->errors.empty()) << link->errors.front();
        } else {
            EXPECT_TRUE(link->WaitClosed());
            EXPECT_EQ(link->errors, std::vector<std::string>{c.error}) << peer.Log();
        }
        // Checked in both branches, so a failure case must also not have prompted.
        EXPECT_EQ(link->prompts, c.prompts);
    }
}

TEST_F(Ssh1, ChangedHostKeyIsRefused) {
    Ssh1Peer peer({});
    ASSERT_NE(peer.port, 0);
    auto link = NewLink();
    // The peer makes new keys every start, so any recorded key differs.
    link->known.Add("127.0.0.1", peer.port, "rsa1", std::string("\0\0\0\1\3\0\0\0\1\5", 10));
    link->client.SetCredentials(link->client.UserName(), "s3cret");
    link->Connect("127.0.0.1", peer.port);
    EXPECT_TRUE(link->WaitClosed());
    // The refusal closes the connection with exactly one error.
    ASSERT_EQ(link->errors.size(), 1u);
    EXPECT_NE(link->errors[0].find("\xA4w\xC5\xDC\xA7\xF3"), std::string::npos);
    EXPECT_EQ(peer.Log().find("USER"), std::string::npos);  // nothing of the login was sent
}

}  // namespace

namespace {

// The questions answered later (as the dialogs do): the session waits at each one and
// goes on from it with the answer, a wrong password asks once more.
TEST_F(Ssh1, QuestionsAnsweredLater) {
    Ssh1Peer peer({});
    ASSERT_NE(peer.port, 0) << peer.Log();
    auto link = NewLink();
    // Empty user and password: after the host key, the client has to ask for the user too.
    link->client.SetCredentials("", "");
    std::vector<std::string> asked;
    // Both callbacks only record the question and return, so the session stays waiting until
    // AnswerHostKey or AnswerCredentials is called.
    link->client.AskHostKey = [&](const std::string&, int, const std::string& type, const std::string&) {
        asked.push_back("key " + type);
    };
    link->client.AskCredentials = [&](const std::string&, const std::string& user, const std::string&, bool focus) {
        asked.push_back(std::string(focus ? "password" : "user") + " [" + user + "]");
    };
    link->Connect("127.0.0.1", peer.port);
    ASSERT_TRUE(WaitFor([&] { return asked.size() == 1 || link->closed; }));
    WaitFor([] { return false; }, 200);   // nothing moves while the question is open
    EXPECT_EQ(asked, std::vector<std::string>{"key rsa1"});
    // Asking reports the open question while the session holds.
    EXPECT_TRUE(link->client.Asking());
    link->client.AnswerHostKey(true);
    ASSERT_TRUE(WaitFor([&] { return asked.size() == 2 || link->closed; }));
    // With no stored user the question carries an empty name and its focus flag is false, so it
    // asks for the user.
    EXPECT_EQ(asked.back(), "user []");
    link->client.AnswerCredentials(true, "bob", "wrong");
    ASSERT_TRUE(WaitFor([&] { return asked.size() == 3 || link->closed; }));
    EXPECT_EQ(asked.back(), "password [bob]");   // the stored one was refused
    link->client.AnswerCredentials(true, "bob", "s3cret");
    link->client.AnswerHostKey(true);   // nothing of that kind is open: ignored
    ASSERT_TRUE(link->WaitScreen("Welcome term=vt100")) << link->screen << peer.Log();
    EXPECT_EQ(asked.size(), 3u);
    EXPECT_FALSE(link->client.Asking());
    // The session id check again, this time after the answers arrived late.
    auto* s1 = dynamic_cast<TSSH1Session*>(link->client.Session());
    ASSERT_NE(s1, nullptr);
    std::string hex;
    for (unsigned char c : s1->Kex.SessionId) hex += "0123456789abcdef"[c >> 4], hex += "0123456789abcdef"[c & 15];
    EXPECT_NE(peer.Log().find("SESSIONID " + hex), std::string::npos) << peer.Log();
    EXPECT_TRUE(link->errors.empty()) << link->errors.front();
    EXPECT_EQ(link->prompts + link->hostKeyQuestions, 0);   // the answer-at-once seams stayed unused
}

}  // namespace
