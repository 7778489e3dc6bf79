// The SSH socket and the user, against paramiko: while a question waits, a host that
// floods is held back by TCP and what norva holds stays bounded; a notice that does not
// end the connection reaches the user in a box; the login dialog's values and answers.
#include "peers.h"

#include "net/sshsession/sshauthfrm.h"
#include "net/sshsock/sshwsock.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <fstream>
#include <iostream>

using namespace norva;
using namespace peers;

namespace {

const QString kPeer = QStringLiteral(NORVA_TEST_DATA) + "/paramiko_peer.py";

// Resident memory of this process, in KiB, as the kernel counts it.
long ResidentKiB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    return -1;
}

// The last "flooded K" the peer printed.
// The last whole "flooded <KiB>" line of the peer's log (one still being written is not
// read).
long FloodedKiB(const std::string& log) {
    long kib = 0;
    for (std::size_t at = log.find("flooded "); at != std::string::npos; at = log.find("flooded ", at + 8)) {
        const std::size_t end = log.find('\n', at);
        if (end == std::string::npos) break;
        const std::string digits = log.substr(at + 8, end - at - 8);
        if (!digits.empty() && digits.find_first_not_of("0123456789") == std::string::npos) kib = std::stol(digits);
    }
    return kib;
}

// Connects the socket to the peer on loopback, gathering what the link delivers in screen.
void ConnectCollecting(TSSHWSocket& sock, int port, std::string& screen) {
    sock.OnDataAvailable = [&sock, &screen](TCustomWSocket*, uint16_t) {
        char buf[2048];
        int n;
        while ((n = sock.Receive(buf, sizeof buf)) > 0) screen.append(buf, size_t(n));
    };
    sock.Addr = "127.0.0.1";
    sock.Port = std::to_string(port);
    sock.Connect();
}

TEST(WhileTheLoginDialogWaits, AFloodingHostIsHeldBack) {
    if (!HavePython("paramiko")) GTEST_SKIP() << "python3-paramiko is not installed";
    constexpr long kFloodKiB = 48 * 1024;
    PyPeer peer(kPeer, {"--password", "s3cret", "--ciphers", "aes128-ctr", "--macs", "hmac-sha2-256", "--flood",
                        QString::number(kFloodKiB * 1024)});
    ASSERT_NE(peer.port, 0) << peer.Log();
    QTemporaryDir home;
    TSSHWSocket sock;
    sock.SetSSH(true);
    sock.KnownHostsPath = home.filePath("known_hosts").toStdString();
    sock.OnHostKeyQuestion = [](auto&&...) { return true; };
    sock.TermType = "vt100";
    sock.SetTermSize(80, 24);
    sock.SetCredentials("bob", "");   // no stored password: the login dialog asks
    std::string screen;
    std::vector<std::string> errors;
    sock.OnSSHError = [&](const std::string& m) { errors.push_back(m); };
    ConnectCollecting(sock, peer.port, screen);
    auto login = [&] { return qobject_cast<TSSHAuthForm*>(sock.OpenQuestion()); };
    ASSERT_TRUE(WaitFor([&] { return login() && login()->isVisible(); }, 30000)) << peer.Log();
    const long before = ResidentKiB();

    // The host sends as fast as it can; the socket stops reading (or, were it not held,
    // the whole flood arrives).
    ASSERT_TRUE(WaitFor([&] {
        const std::string log = peer.Log();
        return (sock.ReadPaused() && FloodedKiB(log) >= 256) || log.find("flood done") != std::string::npos;
    }, 120000)) << peer.Log();
    const long held = ResidentKiB();
    const long sent = FloodedKiB(peer.Log());
    std::cout << "resident " << before << " KiB at the dialog, " << held << " KiB after the host sent " << sent
              << " KiB" << std::endl;
    EXPECT_TRUE(sock.ReadPaused());
    EXPECT_LT(sent, kFloodKiB) << "the host was not held back";
    EXPECT_LT(held - before, 8 * 1024) << "resident memory grew while the dialog waited";

    // The answer: reading resumes, the rest of the flood is read and dropped, the shell starts.
    login()->edPass()->setText("s3cret");
    login()->OKBtn()->click();
    EXPECT_TRUE(WaitFor([&] { return screen.find("ready") != std::string::npos; }, 120000))
        << screen << peer.Log();
    EXPECT_FALSE(sock.ReadPaused());
    EXPECT_TRUE(errors.empty()) << errors.front();
    std::cout << "resident " << ResidentKiB() << " KiB once logged in" << std::endl;
    sock.Close();
}

// A host key that cannot be saved (the known-hosts file lies under a plain file): the
// user hears of it in a box, and the connection goes on.
TEST(WhenTheHostKeyCannotBeSaved, TheUserIsToldAndTheLoginGoesOn) {
    if (!HavePython("paramiko")) GTEST_SKIP() << "python3-paramiko is not installed";
    PyPeer peer(kPeer, {"--password", "s3cret"});
    ASSERT_NE(peer.port, 0) << peer.Log();
    QTemporaryDir home;
    {
        std::ofstream(home.filePath("plain").toStdString()) << "not a folder\n";
    }
    TSSHWSocket sock;
    sock.SetSSH(true);
    sock.KnownHostsPath = home.filePath("plain/known_hosts").toStdString();
    sock.OnHostKeyQuestion = [](auto&&...) { return true; };
    sock.TermType = "vt100";
    sock.SetTermSize(80, 24);
    sock.SetCredentials("bob", "s3cret");
    std::string screen;
    ConnectCollecting(sock, peer.port, screen);
    auto notice = [] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) return box;
        return static_cast<QMessageBox*>(nullptr);
    };
    ASSERT_TRUE(WaitFor([&] { return notice() != nullptr; }, 30000)) << peer.Log();
    EXPECT_TRUE(notice()->text().startsWith(QString::fromUtf8("主機金鑰無法存入 ") + home.filePath("plain/known_hosts")))
        << notice()->text().toStdString();
    // Not modal to the session: the shell starts while the box is up.
    EXPECT_TRUE(WaitFor([&] { return screen.find("ready") != std::string::npos; }, 30000)) << screen << peer.Log();
    EXPECT_NE(notice(), nullptr);
    notice()->button(QMessageBox::Ok)->click();
    EXPECT_TRUE(WaitFor([&] { return notice() == nullptr; }));
    sock.Close();
}

// The login dialog as a connection opens it once the stored password failed: the stored
// values in it, the host on its label, the caret on the password. OK logs in with what
// was typed and keeps it for later connections; Cancel keeps nothing and logs nobody in.
TEST(TheLoginDialog, ShowsTheStoredValuesAndKeepsWhatOkSent) {
    if (!HavePython("paramiko")) GTEST_SKIP() << "python3-paramiko is not installed";
    for (bool ok : {true, false}) {
        SCOPED_TRACE(ok ? "OK" : "Cancel");
        PyPeer peer(kPeer, {"--password", "s3cret"});
        ASSERT_NE(peer.port, 0) << peer.Log();
        QTemporaryDir home;
        TSSHWSocket sock;
        sock.SetSSH(true);
        sock.KnownHostsPath = home.filePath("known_hosts").toStdString();
        sock.OnHostKeyQuestion = [](auto&&...) { return true; };
        sock.TermType = "vt100";
        sock.SetTermSize(80, 24);
        sock.SetCredentials("guest", "old");
        std::vector<std::string> errors;
        sock.OnSSHError = [&](const std::string& m) { errors.push_back(m); };
        std::string screen;
        ConnectCollecting(sock, peer.port, screen);
        auto login = [&] { return qobject_cast<TSSHAuthForm*>(sock.OpenQuestion()); };
        ASSERT_TRUE(WaitFor([&] { return login() && login()->isVisible(); }, 30000)) << peer.Log();
        TSSHAuthForm* form = login();
        EXPECT_EQ(form->lblsite()->text(), "127.0.0.1");
        EXPECT_EQ(form->edUser()->text(), "guest");
        EXPECT_EQ(form->edPass()->text(), "old");
        EXPECT_EQ(form->focusWidget(), form->edPass());
        form->edUser()->setText("bob");
        if (ok) {
            form->edPass()->setText("s3cret");
            QTest::keyClick(form->edPass(), Qt::Key_Return);
            EXPECT_TRUE(WaitFor([&] { return screen.find("ready") != std::string::npos; }, 30000)) << peer.Log();
            EXPECT_EQ(sock.UserName, "bob");
            EXPECT_EQ(sock.Password, "s3cret");
        } else {
            form->CancelBtn()->click();
            EXPECT_TRUE(WaitFor([&] { return sock.OpenQuestion() == nullptr; }));
            EXPECT_EQ(screen.find("ready"), std::string::npos);
            EXPECT_EQ(sock.UserName, "guest");
            EXPECT_EQ(sock.Password, "old");
        }
        sock.Close();
    }
}

}  // namespace
