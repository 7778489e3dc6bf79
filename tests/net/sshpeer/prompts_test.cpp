// Questions of two SSH connections open at once against OpenSSH's sshd: the host-key
// question and the login dialog of two tabs answered in either order, one tab closed
// and every tab closed while both questions are open.
#include "peers.h"

#include "net/sshsession/sshauthfrm.h"
#include "net/sshsock/sshwsock.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextDocument>
#include <gtest/gtest.h>

#include <memory>

using namespace norva;
using namespace peers;

namespace {

Sshd& Server() {
    static Sshd s;
    return s;
}

// One tab's connection with the default questions (the dialogs), the stored password empty.
struct Tab {
    std::unique_ptr<TSSHWSocket> sock = std::make_unique<TSSHWSocket>();
    std::string screen;
    std::vector<std::string> errors;
    std::vector<uint16_t> closedCodes;

    Tab(int port, const std::string& knownHosts, const std::string& user) {
        sock->SetSSH(true);
        sock->KnownHostsPath = knownHosts;
        sock->TermType = "vt100";
        sock->SetTermSize(80, 24);
        sock->SetCredentials(user, "");
        sock->OnSSHError = [this](const std::string& m) { errors.push_back(m); };
        sock->OnSessionClosed = [this](TCustomWSocket*, uint16_t e) { closedCodes.push_back(e); };
        sock->OnDataAvailable = [this](TCustomWSocket*, uint16_t) {
            char buf[2048];
            int n;
            while ((n = sock->Receive(buf, sizeof buf)) > 0) screen.append(buf, size_t(n));
        };
        sock->Addr = "127.0.0.1";
        sock->Port = std::to_string(port);
        sock->Connect();
    }
    TSSHAuthForm* Login() const { return qobject_cast<TSSHAuthForm*>(sock->OpenQuestion()); }
    QMessageBox* HostKey() const { return qobject_cast<QMessageBox*>(sock->OpenQuestion()); }
    bool WaitLogin() const { return WaitFor([&] { return Login() && Login()->isVisible(); }); }
    void SignIn(const std::string& password) const {
        TSSHAuthForm* f = Login();
        ASSERT_NE(f, nullptr);
        f->edPass()->setText(QString::fromStdString(password));
        f->OKBtn()->click();
    }
    // Runs a command in the shell and waits for its output.
    bool Echo(const std::string& tag) {
        if (!WaitFor([&] { return !closedCodes.empty() || sock->Send("", 0) == 0; }) || !closedCodes.empty())
            return false;
        const std::string cmd = "echo " + tag + "-$((40+2))\n";
        sock->Send(cmd.data(), int(cmd.size()));
        return WaitFor([&] { return screen.find(tag + "-42") != std::string::npos || !closedCodes.empty(); }) &&
               screen.find(tag + "-42") != std::string::npos;
    }
};

// The question windows that exist (shown or not, not yet deleted).
int Questions(bool visibleOnly) {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    int n = 0;
    for (QWidget* w : QApplication::topLevelWidgets())
        if ((qobject_cast<TSSHAuthForm*>(w) || qobject_cast<QMessageBox*>(w)) && (!visibleOnly || w->isVisible())) ++n;
    return n;
}

class TwoTabs : public ::testing::Test {
protected:
    void SetUp() override {
        user = TestUser::Get("norvaprompt");
        if (user.name.empty()) GTEST_SKIP() << "needs root to make a throwaway login for sshd";
        ASSERT_TRUE(Server().Ok()) << Server().Error();
        knownHosts = home.filePath("known_hosts").toStdString();
    }
    void TearDown() override { EXPECT_EQ(Questions(false), 0) << "a question was left behind"; }
    void Trust() {
        TKnownHosts known(knownHosts);
        ASSERT_TRUE(known.Add("127.0.0.1", Server().Port(), "ssh-dss", Server().HostKeyBlob()));
    }
    TestUser user;
    QTemporaryDir home;
    std::string knownHosts;
};

// Both tabs ask for the host key, then for the password, at the same time; the answers
// go in either order. The first tab answered gets a wrong password: only it asks again,
// and the other logs in on its own answer.
TEST_F(TwoTabs, BothAskAtOnceAndEachAnswerReachesItsOwnTab) {
    for (bool firstIsA : {true, false}) {
        SCOPED_TRACE(firstIsA ? "A answered first" : "B answered first");
        QFile::remove(QString::fromStdString(knownHosts));
        Tab a(Server().Port(), knownHosts, user.name), b(Server().Port(), knownHosts, user.name);
        Tab& first = firstIsA ? a : b;
        Tab& second = firstIsA ? b : a;
        ASSERT_TRUE(WaitFor([&] { return a.HostKey() && b.HostKey(); }));
        EXPECT_EQ(Questions(true), 2);
        EXPECT_NE(a.HostKey(), b.HostKey());
        first.HostKey()->button(QMessageBox::Yes)->click();
        ASSERT_TRUE(first.WaitLogin());
        EXPECT_NE(second.HostKey(), nullptr);   // still asking, untouched by the other answer
        second.HostKey()->button(QMessageBox::Yes)->click();
        ASSERT_TRUE(second.WaitLogin());
        EXPECT_EQ(Questions(true), 2);
        EXPECT_EQ(a.Login()->lblsite()->text(), "127.0.0.1");

        TSSHAuthForm* firstForm = first.Login();
        first.SignIn("not-" + user.password);
        second.SignIn(user.password);
        EXPECT_TRUE(second.Echo("SECOND")) << second.screen;
        // The wrong password asks again on its own tab only, with a new dialog.
        ASSERT_TRUE(first.WaitLogin());
        EXPECT_NE(first.Login(), firstForm);
        EXPECT_EQ(second.sock->OpenQuestion(), nullptr);
        first.SignIn(user.password);
        EXPECT_TRUE(first.Echo("FIRST")) << first.screen;
        EXPECT_EQ(first.screen.find("SECOND-42"), std::string::npos);
        EXPECT_EQ(second.screen.find("FIRST-42"), std::string::npos);
        EXPECT_TRUE(a.errors.empty()) << a.errors.front();
        EXPECT_TRUE(b.errors.empty()) << b.errors.front();
        EXPECT_EQ(Questions(true), 0);
        a.sock->Close();
        b.sock->Close();
    }
}

// A tab closed while both ask: its dialog goes, the other's stays and still works.
TEST_F(TwoTabs, ClosingOneTabTakesOnlyItsQuestionDown) {
    Trust();
    Tab a(Server().Port(), knownHosts, user.name), b(Server().Port(), knownHosts, user.name);
    ASSERT_TRUE(a.WaitLogin());
    ASSERT_TRUE(b.WaitLogin());
    a.sock->Close();
    EXPECT_EQ(a.sock->OpenQuestion(), nullptr);
    EXPECT_TRUE(WaitFor([&] { return Questions(false) == 1; }));
    ASSERT_TRUE(b.Login() && b.Login()->isVisible());
    b.SignIn(user.password);
    EXPECT_TRUE(b.Echo("STAYED")) << b.screen;
    EXPECT_TRUE(a.errors.empty()) << a.errors.front();
    EXPECT_TRUE(b.errors.empty()) << b.errors.front();
    b.sock->Close();
}

// Every tab goes while one asks for the host key and the other for the password, and a
// late click on a question that was taken down reaches nobody.
TEST_F(TwoTabs, ClosingEverythingWhileBothAsk) {
    Trust();
    auto a = std::make_unique<Tab>(Server().Port(), knownHosts, user.name);
    ASSERT_TRUE(a->WaitLogin());
    QFile::remove(QString::fromStdString(knownHosts));   // the second tab meets an unknown key
    auto b = std::make_unique<Tab>(Server().Port(), knownHosts, user.name);
    ASSERT_TRUE(WaitFor([&] { return b->HostKey() != nullptr; }));
    QPointer<QWidget> login = a->Login(), hostKey = b->HostKey();
    a.reset();
    ASSERT_FALSE(login.isNull());   // taken down, deleted from the event loop
    EXPECT_FALSE(login->isVisible());
    qobject_cast<TSSHAuthForm*>(login.data())->OKBtn()->click();   // answers no one
    b.reset();
    EXPECT_TRUE(WaitFor([&] { return login.isNull() && hostKey.isNull(); }));
    EXPECT_TRUE(login.isNull());
    EXPECT_TRUE(hostKey.isNull());
}

// A host with a current key: the question names its type and shows the fingerprint as
// ssh-keygen prints it; refusing it ends the connection and stores nothing.
TEST_F(TwoTabs, HostKeyQuestionShowsTheKeygenFingerprint) {
    Sshd sshd({{"ed25519"}}, {});
    ASSERT_TRUE(sshd.Ok()) << sshd.Error();
    Tab tab(sshd.Port(), knownHosts, user.name);
    ASSERT_TRUE(WaitFor([&] { return tab.HostKey() != nullptr; }));
    QMessageBox* box = tab.HostKey();
    const QString fp = QString::fromStdString(sshd.HostFingerprint());
    EXPECT_TRUE(fp.startsWith("SHA256:"));
    QTextDocument shown;
    shown.setHtml(box->text());
    EXPECT_TRUE(shown.toPlainText().contains(QString::fromUtf8("它的 ssh-ed25519 金鑰指紋是\n") + fp + "\n"))
        << shown.toPlainText().toStdString();
    // On one line, whole: the text is as wide as the fingerprint at least.
    ASSERT_TRUE(WaitFor([&] { return box->isVisible(); }));
    const auto* label = box->findChild<QLabel*>("qt_msgbox_label");
    ASSERT_NE(label, nullptr);
    EXPECT_GE(label->width(), QFontMetrics(label->font()).horizontalAdvance(fp));
    box->button(QMessageBox::No)->click();
    EXPECT_TRUE(WaitFor([&] { return !tab.closedCodes.empty(); }));
    EXPECT_FALSE(QFile::exists(QString::fromStdString(knownHosts)));
}

}  // namespace
