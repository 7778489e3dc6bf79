// SSH-2 against a second server implementation (paramiko) offering the same algorithms.
#include "peers.h"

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
        l->client.UserName = "bob";
        l->client.Password = "s3cret";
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
    link.client.UserName = "bob";
    link.client.Password = "nope";
    link.answer = [](std::string&, std::string& p, bool) {
        p = "still-nope";
        return true;
    };
    link.Connect("127.0.0.1", peer.port);
    EXPECT_TRUE(link.WaitClosed());
    EXPECT_EQ(link.prompts, 1);
    EXPECT_EQ(link.errors, std::vector<std::string>{"Too many tries"});
}

}  // namespace
