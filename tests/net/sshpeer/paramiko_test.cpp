// SSH-2 against a second server implementation (paramiko): the legacy algorithms,
// curve25519 with an ssh-ed25519 host key, and the counter-mode ciphers with the SHA-2 MACs.
#include "peers.h"

#include "net/sshsession/ssh2session.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace norva;
using namespace peers;

namespace {

const QString kPeer = QStringLiteral(NORVA_TEST_DATA) + "/paramiko_peer.py";

class Paramiko : public ::testing::Test {
protected:
    void SetUp() override {
        if (!HavePython("paramiko")) GTEST_SKIP() << "python3-paramiko is not installed";
    }
    std::unique_ptr<Link> LoggedIn(PyPeer& peer) {
        auto l = std::make_unique<Link>(home.filePath("known_hosts").toStdString());
        l->client.SetCredentials("bob", "s3cret");
        l->Connect("127.0.0.1", peer.port);
        EXPECT_TRUE(l->WaitScreen("ready")) << l->screen << peer.Log();
        return l;
    }
    QTemporaryDir home;
};

TEST_F(Paramiko, ServerRequestsAreAnsweredAndTheSessionGoesOn) {
    PyPeer peer(kPeer, {"--password", "s3cret", "--banner", "Welcome to the test board"});
    ASSERT_NE(peer.port, 0) << peer.Log();
    auto link = LoggedIn(peer);
    EXPECT_NE(link->screen.find("pty vt100 80x24"), std::string::npos) << link->screen;
    ASSERT_EQ(link->banners.size(), 1u);
    EXPECT_EQ(link->banners[0], "Welcome to the test board\n");

    struct Step {
        const char* typed;
        const char* expect;
    } steps[] = {
        {"global", "global-refused"},   // REQUEST_FAILURE to a want-reply global request
        {"x11", "x11-refused-2"},       // a channel the server opens: OPEN_FAILURE code 2
        {"rekey", "rekeyed"},           // a re-exchange the server starts
        {"after-rekey", "echo:after-rekey"},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.typed);
        link->Type(std::string(s.typed) + "\r");
        EXPECT_TRUE(link->WaitScreen(s.expect)) << link->screen << peer.Log();
    }
    link->client.SetTermSize(132, 43);
    EXPECT_TRUE(link->WaitScreen("resize 132x43"));

    // Exit status, then the channel closes: the connection ends without an error.
    link->Type("exit\r");
    EXPECT_TRUE(link->WaitClosed());
    EXPECT_TRUE(link->errors.empty()) << link->errors.front();
}

TEST_F(Paramiko, WrongPasswordsEndWithTooManyTries) {
    PyPeer peer(kPeer, {"--password", "s3cret"});
    ASSERT_NE(peer.port, 0) << peer.Log();
    Link link(home.filePath("known_hosts").toStdString());
    link.client.SetCredentials("bob", "nope");
    link.answer = [](std::string&, std::string& p, bool) {
        p = "still-nope";
        return true;
    };
    link.Connect("127.0.0.1", peer.port);
    EXPECT_TRUE(link.WaitClosed());
    EXPECT_EQ(link.prompts, 1);
    EXPECT_EQ(link.errors, std::vector<std::string>{"Too many tries"});
}

// paramiko's own curve25519 and Ed25519 code, independent of OpenSSH's: the exchange,
// the signature, the fingerprint, and a re-exchange the server starts.
TEST_F(Paramiko, Curve25519AndEd25519) {
    const QString key = home.filePath("host_ed25519");
    ASSERT_EQ(peers::Run("ssh-keygen", {"-q", "-t", "ed25519", "-N", "", "-f", key}), 0);
    QByteArray keygen;
    peers::Run("ssh-keygen", {"-lf", key + ".pub"}, &keygen);
    PyPeer peer(kPeer, {"--password", "s3cret", "--kex", "curve25519-sha256@libssh.org", "--ed25519", key});
    ASSERT_NE(peer.port, 0) << peer.Log();
    std::string type, fingerprint;
    Link link(home.filePath("known_hosts").toStdString());
    link.client.SetCredentials("bob", "s3cret");
    link.client.ConfirmHostKey = [&](const std::string&, int, const std::string& t, const std::string& fp) {
        type = t;
        fingerprint = fp;
        return true;
    };
    link.Connect("127.0.0.1", peer.port);
    ASSERT_TRUE(link.WaitScreen("ready")) << link.screen << peer.Log();
    EXPECT_EQ(type, "ssh-ed25519");
    EXPECT_EQ(fingerprint, keygen.split(' ').value(1).toStdString());
    auto* s2 = dynamic_cast<TSSH2Session*>(link.client.Session());
    ASSERT_NE(s2, nullptr);
    EXPECT_EQ(s2->Kex.Method(), "curve25519-sha256@libssh.org");
    EXPECT_EQ(s2->Kex.HostKeyAlgorithm(), "ssh-ed25519");
    for (const char* step : {"rekey", "after-rekey"}) {
        link.Type(std::string(step) + "\r");
        EXPECT_TRUE(link.WaitScreen(step == std::string("rekey") ? "rekeyed" : "echo:after-rekey"))
            << link.screen << peer.Log();
    }
    EXPECT_TRUE(link.errors.empty()) << link.errors.front();
}

// The counter-mode ciphers and the SHA-2 MACs against a second implementation, each
// the only one the server offers; paramiko knows no strict key exchange, so the
// sequence numbers run on as before.
TEST_F(Paramiko, CounterModeCiphersAndSha2Macs) {
    struct Case {
        const char* cipher;
        const char* mac;
    } cases[] = {
        {"aes128-ctr", "hmac-sha2-256"},
        {"aes192-ctr", "hmac-sha2-256"},
        {"aes256-ctr", "hmac-sha2-256"},
        {"aes128-ctr", "hmac-sha2-512"},
        {"aes128-ctr", "hmac-sha2-256-etm@openssh.com"},
        {"aes256-ctr", "hmac-sha2-512-etm@openssh.com"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.cipher) + " " + c.mac);
        PyPeer peer(kPeer, {"--password", "s3cret", "--ciphers", c.cipher, "--macs", c.mac});
        ASSERT_NE(peer.port, 0) << peer.Log();
        auto link = LoggedIn(peer);
        // A re-exchange the server starts takes the same choice again.
        for (const char* line : {"before", "rekey", "after"}) {
            link->Type(std::string(line) + "\r");
            EXPECT_TRUE(link->WaitScreen(line == std::string("rekey") ? "rekeyed" : std::string("echo:") + line))
                << link->screen << peer.Log();
        }
        auto* s = dynamic_cast<TSSH2Session*>(link->client.Session());
        ASSERT_TRUE(s && s->Out && s->In);
        EXPECT_EQ(s->Out->Name(), std::string(c.cipher) + "+" + c.mac);
        EXPECT_EQ(s->In->Name(), std::string(c.cipher) + "+" + c.mac);
        EXPECT_FALSE(s->Strict);
        EXPECT_TRUE(link->errors.empty()) << link->errors.front();
    }
}

}  // namespace
