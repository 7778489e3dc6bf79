// SSH-2 against OpenSSH's sshd: login, shell, resize, errors, trust, re-key, banner.
#include "peers.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace norva;
using namespace peers;

namespace {

// A gtest environment whose TearDown runs once after every test has finished, so the throwaway
// login that TestUser made for sshd is removed at the end of the run.
class UserCleanup : public ::testing::Environment {
public:
    void TearDown() override { TestUser::Remove(); }
};
// Registering from a namespace-scope initializer puts the environment in place before
// RUN_ALL_TESTS, and gtest takes ownership of the object; the variable exists only to make the
// call.
const auto* g_cleanup = ::testing::AddGlobalTestEnvironment(new UserCleanup);

// One sshd per config, shared by the tests that use it.
Sshd& Server(const std::string& extra = {}) {
    // Servers live for the whole process and are keyed by their extra config text, so every test
    // that calls Server() with no argument shares one sshd. A server that failed to start stays
    // cached, which is why each test checks Ok() itself.
    static std::map<std::string, std::unique_ptr<Sshd>> servers;
    // operator[] inserts an empty pointer the first time a config is seen, and the next line fills
    // it.
    auto& s = servers[extra];
    if (!s) s = std::make_unique<Sshd>(extra);
    return *s;
}

class OpenSSH : public ::testing::Test {
protected:
    void SetUp() override {
        user = TestUser::Get();
        if (user.name.empty()) GTEST_SKIP() << "needs root to make a throwaway login for sshd";
    }
    // A link to server whose known-hosts file already trusts it.
    std::unique_ptr<Link> Trusted(Sshd& server) {
        // Each call adds the server's key to the fixture's own known_hosts file again, so every
        // loop iteration starts from a trusted host.
        auto link = std::make_unique<Link>(home.filePath("known_hosts").toStdString());
        // With the key recorded up front, tests built on Trusted expect no host-key question, and
        // prompts counts only the password dialog.
        link->known.Add("127.0.0.1", server.Port(), "ssh-dss", server.HostKeyBlob());
        link->client.SetCredentials(user.name, user.password);
        return link;
    }
    TestUser user;
    QTemporaryDir home;
};

TEST_F(OpenSSH, ShellRunsResizesAndEnds) {
    Sshd& sshd = Server();
    ASSERT_TRUE(sshd.Ok()) << sshd.Error();
    auto link = Trusted(sshd);
    link->Connect("127.0.0.1", sshd.Port());
    // The arithmetic in the command keeps the typed echo from matching: "T=vt100" and later
    // "END-42" appear only in the shell's output, never in the echoed input line.
    link->Type("echo T=$TERM; stty size; echo err >&2\n");
    ASSERT_TRUE(link->WaitScreen("T=vt100")) << link->screen;
    EXPECT_TRUE(link->WaitScreen("24 80")) << link->screen;
    EXPECT_TRUE(link->WaitScreen("\nerr")) << link->screen;  // stderr reaches the screen
    EXPECT_EQ(link->prompts, 0);

    // The width comes first here, while stty prints rows then columns, so the screen must show "30
    // 100".
    link->client.SetTermSize(100, 30);
    link->Type("stty size\n");
    EXPECT_TRUE(link->WaitScreen("30 100")) << link->screen;

    // A large burst: the window must be adjusted past its first 16 KiB.
    link->Type("seq 1 30000; echo END-$((6*7))\n");
    EXPECT_TRUE(link->WaitScreen("29999\r\n30000\r\nEND-42")) << link->screen.size();

    // A non-zero exit status is not an error: the test asks only that the link closes and reports
    // nothing.
    link->Type("exit 3\n");
    EXPECT_TRUE(link->WaitClosed());
    EXPECT_TRUE(link->errors.empty()) << link->errors.front();
}

TEST_F(OpenSSH, PasswordErrorsAndDialog) {
    Sshd& sshd = Server();
    ASSERT_TRUE(sshd.Ok()) << sshd.Error();
    struct Case {
        const char* name;
        std::string stored;                  // password in the site
        std::vector<std::string> typed;      // answers to the dialog, in order
        bool cancelAtEnd;
        bool loggedIn;
        // The expected number of calls to the login dialog. The two-wrong case fails after one
        // dialog with "Too many tries", so the stored try and one typed try use up the client's
        // allowance.
        int prompts;
        std::string error;
    } cases[] = {
        {"missing_password_asks_the_dialog", "", {user.password}, false, true, 1, ""},
        {"stored_wrong_then_typed_right", "wrong", {user.password}, false, true, 1, ""},
        {"two_wrong_passwords", "wrong1", {"wrong2"}, false, false, 1, "Too many tries"},
        {"cancel_in_dialog", "", {}, true, false, 1, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto link = Trusted(sshd);
        link->client.SetCredentials(link->client.UserName(), c.stored);
        size_t next = 0;
        // It starts true and is ANDed on each call, so a single call without the password focused
        // makes it false.
        bool sawFocusPassword = true;
        link->answer = [&](std::string& u, std::string& p, bool focusPassword) {
            sawFocusPassword &= focusPassword;
            EXPECT_EQ(u, user.name);  // the dialog comes filled with the last values
            // Running out of typed answers returns false, which is how the cancel case cancels,
            // since its list is empty.
            if (next >= c.typed.size()) return false;
            p = c.typed[next++];
            return true;
        };
        link->Connect("127.0.0.1", sshd.Port());
        // Successful logins are proved by running a command; failed ones must end with the link
        // closed.
        if (c.loggedIn) {
            link->Type("echo IN-$((40+2))\n");
            EXPECT_TRUE(link->WaitScreen("IN-42")) << link->screen;
        } else {
            EXPECT_TRUE(link->WaitClosed());
        }
        EXPECT_EQ(link->prompts, c.prompts);
        EXPECT_TRUE(sawFocusPassword);
        if (c.error.empty())
            EXPECT_TRUE(link->errors.empty()) << link->errors.front();
        else
            EXPECT_EQ(link->errors, std::vector<std::string>{c.error});
    }
}

TEST_F(OpenSSH, HostKeyTrust) {
    Sshd& sshd = Server();
    ASSERT_TRUE(sshd.Ok()) << sshd.Error();
    const std::string path = home.filePath("kh_trust").toStdString();
    std::string fingerprint;
    {
        // Unknown key, refused by the user: nothing stored, no login.
        Link link(path);
        // With this set to false, the Link's default host-key handler answers no.
        link.acceptHostKey = false;
        link.client.SetCredentials(user.name, user.password);
        link.Connect("127.0.0.1", sshd.Port());
        EXPECT_TRUE(link.WaitClosed());
        EXPECT_EQ(link.hostKeyQuestions, 1);
        // Unknown here shows that the refused key was never written to the file.
        EXPECT_EQ(link.known.Check("127.0.0.1", sshd.Port(), "ssh-dss", sshd.HostKeyBlob()),
                  TKnownHosts::Match::Unknown);
    }
    {
        // Accepted once (the fingerprint is the one ssh-keygen shows), then known.
        Link link(path);
        link.client.SetCredentials(user.name, user.password);
        link.client.ConfirmHostKey = [&](const std::string& host, int port, const std::string& type,
                                         const std::string& fp) {
            EXPECT_EQ(host, "127.0.0.1");
            EXPECT_EQ(port, sshd.Port());
            EXPECT_EQ(type, "ssh-dss");
            fingerprint = fp;
            return true;
        };
        link.Connect("127.0.0.1", sshd.Port());
        link.Type("echo OK-$((1+1))\n");
        EXPECT_TRUE(link.WaitScreen("OK-2"));
        EXPECT_EQ(fingerprint, sshd.HostFingerprint());
    }
    {
        // This block reuses the file that the accepted login wrote, so the host is already known
        // and no question may be asked.
        Link link(path);
        link.client.SetCredentials(user.name, user.password);
        link.Connect("127.0.0.1", sshd.Port());
        link.Type("echo OK-$((1+2))\n");
        EXPECT_TRUE(link.WaitScreen("OK-3"));
        EXPECT_EQ(link.hostKeyQuestions, 0);
    }
    {
        // Another key recorded for the host: refused with a warning, no password sent.
        Link link(home.filePath("kh_changed").toStdString());
        std::string other = sshd.HostKeyBlob();
        // Flipping the low bit of the last byte gives a blob of the same type and length that no
        // longer matches the server's key.
        other.back() ^= 1;
        link.known.Add("127.0.0.1", sshd.Port(), "ssh-dss", other);
        // With an empty stored password, reaching the login would open the dialog and make prompts
        // non-zero.
        link.client.SetCredentials(user.name, "");
        link.Connect("127.0.0.1", sshd.Port());
        EXPECT_TRUE(link.WaitClosed());
        ASSERT_EQ(link.errors.size(), 1u);
        EXPECT_NE(link.errors[0].find("\xA4w\xC5\xDC\xA7\xF3"), std::string::npos) << link.errors[0];
        EXPECT_EQ(link.prompts + link.hostKeyQuestions, 0);
    }
}

TEST_F(OpenSSH, ServerRekeysAndBanners) {
    QTemporaryDir bdir;
    const QString bannerPath = bdir.filePath("banner");
    {
        // The scope closes the QFile, so the banner is on disk before sshd is started and reads
        // it.
        QFile b(bannerPath);
        b.open(QIODevice::WriteOnly);
        b.write("Authorised use only\n");
    }
    struct Case {
        const char* name;
        std::string config;
        std::string command, expect;
    } cases[] = {
        // OpenSSH re-keys after RekeyLimit bytes; the session must go on with new keys.
        {"rekey_limit", "RekeyLimit 32K", "seq 1 40000 | tail -c 1000000; echo R-$((3*3))",
         "39999\r\n40000\r\nR-9"},
        {"banner", "Banner " + bannerPath.toStdString(), "echo B-$((2*2))", "B-4"},
        {"keepalive_requests", "ClientAliveInterval 1", "sleep 3; echo K-$((5*5))", "K-25"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each config string gets its own cached sshd, separate from the default server.
        Sshd& sshd = Server(c.config);
        ASSERT_TRUE(sshd.Ok()) << sshd.Error();
        auto link = Trusted(sshd);
        link->Connect("127.0.0.1", sshd.Port());
        link->Type(c.command + "\n");
        EXPECT_TRUE(link->WaitScreen(c.expect, 60000)) << link->screen.size();
        EXPECT_FALSE(link->closed);
        EXPECT_TRUE(link->errors.empty()) << link->errors.front();
        // Only the banner server has a Banner line, so the banner count is checked only in that
        // case.
        if (std::string(c.name) == "banner") {
            ASSERT_EQ(link->banners.size(), 1u);
            EXPECT_EQ(link->banners[0], "Authorised use only\n");
        }
    }
}

}  // namespace

namespace {

// The prompts run nested event loops inside packet processing.
TEST_F(OpenSSH, PromptsServeTheEventLoopSafely) {
    Sshd& sshd = Server();
    ASSERT_TRUE(sshd.Ok()) << sshd.Error();
    {
        // Bytes that arrive while the host-key question is open wait for it.
        Link link(home.filePath("kh_nested").toStdString());
        link.client.SetCredentials(user.name, user.password);
        link.client.ConfirmHostKey = [&](const std::string&, int, const std::string&, const std::string&) {
            // The predicate is never true, so this spins the event loop for 300 ms inside the
            // callback, and server packets arrive while the question is still open.
            WaitFor([&] { return false; }, 300);  // the user thinks it over
            return true;
        };
        link.Connect("127.0.0.1", sshd.Port());
        link.Type("echo NEST-$((6*6))\n");
        EXPECT_TRUE(link.WaitScreen("NEST-36")) << link.screen;
        EXPECT_TRUE(link.errors.empty()) << link.errors.front();
    }
    {
        // The link goes down while the login dialog is open: the session under the
        // dialog is not freed under it, nothing is sent, nothing is reported.
        auto link = Trusted(sshd);
        link->client.SetCredentials(link->client.UserName(), "");
        link->answer = [&](std::string&, std::string& p, bool) {
            // The socket is aborted and the client stopped from inside the dialog, which itself
            // runs during packet processing; the password is then returned anyway, and the session
            // must not send it.
            link->sock.abort();
            link->closed = true;
            link->client.Stop();
            p = user.password;
            return true;
        };
        link->Connect("127.0.0.1", sshd.Port());
        EXPECT_TRUE(link->WaitClosed());
        EXPECT_TRUE(WaitFor([&] { return link->prompts == 1; }));
        EXPECT_TRUE(link->errors.empty()) << link->errors.front();
        EXPECT_FALSE(link->client.Running());
        // Once the nested dialog returned, Stop left the client with no session.
        EXPECT_EQ(link->client.Session(), nullptr);
    }
}

}  // namespace
