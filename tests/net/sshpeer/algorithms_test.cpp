// SSH-2 against Debian's stock sshd: a login with today's algorithms, every key exchange,
// host-key algorithm, cipher and MAC forced on the server in turn, re-keying under every
// cipher, and host-key trust kept per type.
#include "peers.h"

#include "net/ssh/ssh2algs.h"
#include "net/ssh/sshhostkey.h"
#include "net/sshsession/ssh2session.h"
#include "platform/files.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace norva;
using namespace peers;

namespace {

// The host keys of a stock install, and every type the host-key table needs.
const std::vector<HostKeySpec> kStockKeys = {{"ed25519"}, {"ecdsa"}, {"rsa"}};
const std::vector<HostKeySpec> kAllKeys = {{"ed25519"},     {"ecdsa", 256}, {"ecdsa", 384},
                                           {"ecdsa", 521}, {"rsa"},        {"dsa"}};
// The stock server's own ciphers and MACs.
const std::string kStockConfig;

// One row per cipher and per MAC we speak, each forced on the server alone (a MAC with
// a cipher that uses one); inUse: the packet cipher's name both ways.
struct Forced {
    std::string label;
    QStringList args;
    std::string inUse;
};
std::vector<Forced> EveryCipherAndMacRows() {
    std::vector<Forced> rows;
    for (const auto& c : SSH2Ciphers())
        rows.push_back({c.Name, {"-o", QString("Ciphers=") + c.Name},
                        c.Aead() ? std::string(c.Name) : std::string(c.Name) + "+" + SSH2Macs()[0].Name});
    for (const auto& m : SSH2Macs())
        rows.push_back({m.Name, {"-o", "Ciphers=aes128-ctr", "-o", QString("MACs=") + m.Name},
                        std::string("aes128-ctr+") + m.Name});
    return rows;
}

class StockSshd : public ::testing::Test {
protected:
    void SetUp() override {
        user = TestUser::Get();
        if (user.name.empty()) GTEST_SKIP() << "needs root to make a throwaway login for sshd";
    }
    // A link with the login stored, whose host-key question records what it showed.
    std::unique_ptr<Link> NewLink(const std::string& knownHosts) {
        auto link = std::make_unique<Link>(knownHosts);
        link->client.SetCredentials(user.name, user.password);
        link->client.ConfirmHostKey = [l = link.get(), this](const std::string&, int, const std::string& type,
                                                              const std::string& fp) {
            ++l->hostKeyQuestions;
            shownType = type;
            shownFingerprint = fp;
            return true;
        };
        return link;
    }
    // Logs in on a fresh known-hosts file and runs a command; false with the reason.
    ::testing::AssertionResult LogInAndRun(Sshd& sshd, Link& link) {
        if (!sshd.Ok()) return ::testing::AssertionFailure() << sshd.Error();
        link.Connect("127.0.0.1", sshd.Port());
        link.Type("echo RUN-$((6*7))\n");
        if (!link.WaitScreen("RUN-42"))
            return ::testing::AssertionFailure()
                   << "no command output; errors: " << (link.errors.empty() ? "" : link.errors.front());
        return ::testing::AssertionSuccess();
    }
    static TSSH2Session* Ssh2(Link& link) { return dynamic_cast<TSSH2Session*>(link.client.Session()); }

    TestUser user;
    QTemporaryDir home;
    std::string shownType, shownFingerprint;
};

TEST_F(StockSshd, LogsInWithTodaysAlgorithms) {
    Sshd sshd(kStockKeys, kStockConfig);
    auto link = NewLink(home.filePath("known_hosts").toStdString());
    ASSERT_TRUE(LogInAndRun(sshd, *link));
    ASSERT_NE(Ssh2(*link), nullptr);
    EXPECT_EQ(Ssh2(*link)->Kex.Method(), "curve25519-sha256");
    EXPECT_EQ(Ssh2(*link)->Kex.HostKeyAlgorithm(), "ssh-ed25519");
    EXPECT_EQ(Ssh2(*link)->Out->Name(), "chacha20-poly1305@openssh.com");
    EXPECT_EQ(Ssh2(*link)->In->Name(), "chacha20-poly1305@openssh.com");
    EXPECT_TRUE(Ssh2(*link)->Strict);
    EXPECT_EQ(link->hostKeyQuestions, 1);
    EXPECT_EQ(shownType, "ssh-ed25519");
    EXPECT_EQ(shownFingerprint, sshd.HostFingerprint("ssh-ed25519"));
    EXPECT_EQ(link->prompts, 0);
    EXPECT_TRUE(link->errors.empty()) << link->errors.front();
}

TEST_F(StockSshd, EveryKeyExchangeMethod) {
    for (const char* method : {"curve25519-sha256", "curve25519-sha256@libssh.org", "ecdh-sha2-nistp256",
                               "ecdh-sha2-nistp384", "ecdh-sha2-nistp521", "diffie-hellman-group16-sha512",
                               "diffie-hellman-group14-sha256", "diffie-hellman-group14-sha1",
                               "diffie-hellman-group1-sha1"}) {
        SCOPED_TRACE(method);
        Sshd sshd(kStockKeys, kStockConfig, {"-o", QString("KexAlgorithms=") + method});
        auto link = NewLink(home.filePath(QString("kh_%1").arg(method)).toStdString());
        ASSERT_TRUE(LogInAndRun(sshd, *link));
        EXPECT_EQ(Ssh2(*link)->Kex.Method(), method);
        EXPECT_TRUE(link->errors.empty()) << link->errors.front();
    }
}

// Each algorithm proves its key; the question shows the fingerprint ssh-keygen prints,
// and the known-hosts line is OpenSSH's: ssh-keygen reads the same fingerprint from it.
TEST_F(StockSshd, EveryHostKeyAlgorithm) {
    struct Row {
        const char* algorithm;
        const char* keyType;
    } rows[] = {
        {"ssh-ed25519", "ssh-ed25519"},
        {"ecdsa-sha2-nistp256", "ecdsa-sha2-nistp256"},
        {"ecdsa-sha2-nistp384", "ecdsa-sha2-nistp384"},
        {"ecdsa-sha2-nistp521", "ecdsa-sha2-nistp521"},
        {"rsa-sha2-512", "ssh-rsa"},
        {"rsa-sha2-256", "ssh-rsa"},
        {"ssh-rsa", "ssh-rsa"},
        {"ssh-dss", "ssh-dss"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.algorithm);
        Sshd sshd(kAllKeys, kStockConfig, {"-o", QString("HostKeyAlgorithms=") + row.algorithm});
        const QString path = home.filePath(QString("kh_%1").arg(row.algorithm));
        auto link = NewLink(path.toStdString());
        ASSERT_TRUE(LogInAndRun(sshd, *link));
        EXPECT_EQ(Ssh2(*link)->Kex.HostKeyAlgorithm(), row.algorithm);
        EXPECT_EQ(shownType, row.keyType);
        EXPECT_EQ(shownFingerprint, sshd.HostFingerprint(row.keyType));

        std::string text;
        ASSERT_TRUE(ReadWholeFile(path.toStdString(), text));
        EXPECT_EQ(text, "[127.0.0.1]:" + std::to_string(sshd.Port()) + " " + row.keyType + " " +
                            QByteArray::fromStdString(sshd.HostKeyBlob(row.keyType)).toBase64().toStdString() +
                            "\n");
        QByteArray listed;
        ASSERT_EQ(peers::Run("ssh-keygen", {"-lf", path}, &listed), 0) << listed.toStdString();
        EXPECT_EQ(listed.split(' ').value(1).toStdString(), shownFingerprint);
        EXPECT_TRUE(link->errors.empty()) << link->errors.front();
    }
}

// A host known by its old DSA key that now shows an ed25519 key: a new entry, asked once.
TEST_F(StockSshd, NewKeyTypeIsANewEntry) {
    Sshd sshd(kAllKeys, kStockConfig);
    ASSERT_TRUE(sshd.Ok()) << sshd.Error();
    const std::string path = home.filePath("known_hosts").toStdString();
    ASSERT_TRUE(TKnownHosts(path).Add("127.0.0.1", sshd.Port(), "ssh-dss", sshd.HostKeyBlob("ssh-dss")));
    for (int questions : {1, 0}) {
        auto link = NewLink(path);
        ASSERT_TRUE(LogInAndRun(sshd, *link));
        EXPECT_EQ(link->hostKeyQuestions, questions);
    }
    const TKnownHosts known(path);
    EXPECT_EQ(known.Check("127.0.0.1", sshd.Port(), "ssh-dss", sshd.HostKeyBlob("ssh-dss")), TKnownHosts::Match::Known);
    EXPECT_EQ(known.Check("127.0.0.1", sshd.Port(), "ssh-ed25519", sshd.HostKeyBlob("ssh-ed25519")),
              TKnownHosts::Match::Known);
}

// Another key recorded for the type the host shows: refused before the login starts.
TEST_F(StockSshd, ChangedKeyStopsBeforeThePassword) {
    for (const char* algorithm : {"ssh-ed25519", "ecdsa-sha2-nistp256", "rsa-sha2-512"}) {
        SCOPED_TRACE(algorithm);
        Sshd sshd(kStockKeys, kStockConfig, {"-o", QString("HostKeyAlgorithms=") + algorithm});
        ASSERT_TRUE(sshd.Ok()) << sshd.Error();
        const std::string type(TSSHHostKey::KeyTypeOf(algorithm));
        std::string other = sshd.HostKeyBlob(type);
        other.back() ^= 1;
        auto link = NewLink(home.filePath(QString("kh_changed_%1").arg(algorithm)).toStdString());
        link->known.Add("127.0.0.1", sshd.Port(), type, other);
        link->client.SetCredentials(link->client.UserName(), "");  // a password would be asked for, were the login reached
        link->Connect("127.0.0.1", sshd.Port());
        EXPECT_TRUE(link->WaitClosed());
        ASSERT_EQ(link->errors.size(), 1u);
        EXPECT_NE(link->errors[0].find("\xA4w\xC5\xDC\xA7\xF3"), std::string::npos) << link->errors[0];
        EXPECT_EQ(link->prompts + link->hostKeyQuestions, 0);
    }
}

// Each cipher and MAC, the only one the server offers: login with a password, a command
// runs, both directions use what was forced, and strict key exchange is on (today's sshd
// offers it), so both sides restarted their sequence numbers at NEWKEYS.
TEST_F(StockSshd, EveryCipherAndMac) {
    for (const auto& row : EveryCipherAndMacRows()) {
        SCOPED_TRACE(row.label);
        Sshd sshd(kStockKeys, kStockConfig, row.args);
        auto link = NewLink(home.filePath(QString("kh_%1").arg(QString::fromStdString(row.label))).toStdString());
        ASSERT_TRUE(LogInAndRun(sshd, *link));
        TSSH2Session* s = Ssh2(*link);
        ASSERT_TRUE(s && s->Out && s->In);
        EXPECT_EQ(s->Out->Name(), row.inUse);
        EXPECT_EQ(s->In->Name(), row.inUse);
        EXPECT_TRUE(s->Strict);
        EXPECT_TRUE(link->errors.empty()) << link->errors.front();
    }
}

// sshd re-keys after every MiB (RekeyLimit) of a 10 MiB download: the session goes on
// with fresh keys under every cipher.
TEST_F(StockSshd, EveryCipherRekeysDuringABulkDownload) {
    constexpr int kLines = 1400000;  // "1\r\n" .. "1400000\r\n": 11,488,896 bytes
    constexpr qint64 kBytes = 11488896;
    for (const auto& c : SSH2Ciphers()) {
        SCOPED_TRACE(c.Name);
        Sshd sshd(kStockKeys, kStockConfig, {"-o", QString("Ciphers=") + c.Name, "-o", "RekeyLimit=1M"});
        ASSERT_TRUE(sshd.Ok()) << sshd.Error();
        auto link = NewLink(home.filePath(QString("kh_rekey_%1").arg(c.Name)).toStdString());
        // Counted, not kept: the screen would grow to the whole download.
        qint64 bytes = 0;
        std::string tail;
        link->client.OnDataAvailable = [&] {
            char buf[16384];
            int n;
            while ((n = link->client.Receive(buf, sizeof buf)) > 0) {
                bytes += n;
                tail.append(buf, size_t(n));
                if (tail.size() > 4096) tail.erase(0, tail.size() - 512);
            }
        };
        link->Connect("127.0.0.1", sshd.Port());
        link->Type("seq 1 " + std::to_string(kLines) + "; echo R-$((3*3))\n");
        const std::string end = std::to_string(kLines - 1) + "\r\n" + std::to_string(kLines) + "\r\nR-9";
        EXPECT_TRUE(WaitFor([&] { return tail.find(end) != std::string::npos || link->closed; }, 180000))
            << bytes << " bytes";
        EXPECT_NE(tail.find(end), std::string::npos);
        EXPECT_GE(bytes, kBytes);
        EXPECT_FALSE(link->closed);
        // The first exchange, then one per MiB either way.
        ASSERT_NE(Ssh2(*link), nullptr);
        EXPECT_GE(Ssh2(*link)->NewKeysIn, 10u);
        EXPECT_TRUE(link->errors.empty()) << link->errors.front();
    }
}

}  // namespace
