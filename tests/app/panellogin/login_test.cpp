// The panel against real logins: /bin/login behind telnetd answers "login:" and
// "Password:", and sshd's shell gets the after-login macro; both make a file.
#include "app/session/tnemulvtpanel.h"
#include "common/editsite.h"
#include "common/paneltest.h"
#include "common/sshd.h"
#include "term/tnemulvt.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace norva;
using paneltest::RecordingDesktop;

namespace {

class UserCleanup : public ::testing::Environment {
public:
    void TearDown() override { peers::TestUser::Remove(); }
};
const auto* g_cleanup = ::testing::AddGlobalTestEnvironment(new UserCleanup);

// A folder every account may write into; the mark file is looked for there.
struct MarkDir {
    QTemporaryDir dir;
    MarkDir() { ::chmod(dir.path().toLocal8Bit().constData(), 0777); }
    QString Mark(const char* name) const { return dir.filePath(name); }
};

TSiteRecord UnixSite(int port, const peers::TestUser& u) {
    TSiteRecord r = paneltest::BoardSite(port, 0);
    r.IsBBS = 0;
    r.KeyMode = 0;
    r.NoScrollBar = 0;
    r.BackRows = 512;
    r.AutoLogin = 1;
    r.LoginUser = u.name;
    r.LoginPassword = u.password;
    return r;
}

TEST(RealLogin, TelnetdAndBinLogin) {
    if (!QFile::exists("/usr/sbin/telnetd")) GTEST_SKIP() << "telnetd not installed";
    const peers::TestUser& u = peers::TestUser::Get("norvapanel");
    if (u.name.empty()) GTEST_SKIP() << "a throw-away account needs root";
    MarkDir marks;
    QProcess host;
    host.start("/usr/bin/python3", {NORVA_SOURCE_DIR "/tests/peers/telnet_host.py", "--login"});
    ASSERT_TRUE(host.waitForStarted(5000));
    ASSERT_TRUE(testkit::WaitFor([&] { return host.canReadLine(); }, 10000));
    const int port = host.readLine().trimmed().toInt();
    ASSERT_GT(port, 0);

    RecordingDesktop desk;
    TTnEmulVTPanel panel{TheDesktop()};
    panel.SetSite(UnixSite(port, u));
    // login(1) drops what was typed ahead while it starts the shell: the macro waits a
    // second first, with its own pause escapes.
    const std::string touch = "touch " + marks.Mark("telnet").toStdString();
    testsite::EditSite(panel, [&](TSiteRecord& r) { r.AfterLoginCmd = "^~^~^~^~^~^~^~^~^~^~" + touch + "^M"; });
    std::string sent;
    auto send = panel.GetEmulator()->RawSend;
    panel.GetEmulator()->RawSend = [&sent, send](const char* d, int n) {
        sent.append(d, size_t(std::max(n, 0)));
        return send(d, n);
    };
    panel.Connect();
    // The user name at "login:", the password at "Password:", then the macro.
    const std::string login = u.name + "\r\n" + u.password + "\r\n" + touch + "\r";
    ASSERT_TRUE(testkit::WaitFor([&] { return sent.size() >= login.size(); }, 30000)) << sent;
    EXPECT_EQ(sent.substr(0, login.size()), login);
    // A busy machine may start the shell later than that second: the macro is then lost
    // to login(1), and the same text is sent again until the shell has run it.
    bool made = false;
    for (int tries = 0; tries < 10 && !made; ++tries) {
        made = testkit::WaitFor([&] { return QFile::exists(marks.Mark("telnet")); }, 6000);
        if (!made) panel.SendMacro(panel.GetSite().AfterLoginCmd.str(), {});
    }
    EXPECT_TRUE(made) << "the shell never ran the macro";
    EXPECT_TRUE(panel.Login().UserSent());
    EXPECT_FALSE(panel.LoginArmed());
    EXPECT_EQ(panel.TabImage(), TTabImage::Other);
    panel.Abort();
    host.kill();
    host.waitForFinished(3000);
}

TEST(RealLogin, SshdAfterLoginMacro) {
    const peers::TestUser& u = peers::TestUser::Get("norvapanel");
    if (u.name.empty()) GTEST_SKIP() << "a throw-away account needs root";
    peers::Sshd sshd;
    if (!sshd.Ok()) GTEST_SKIP() << sshd.Error();
    MarkDir marks;
    RecordingDesktop desk;
    TTnEmulVTPanel panel{TheDesktop()};
    TSiteRecord r = UnixSite(sshd.Port(), u);
    r.UseSSH = 1;
    r.SSHVersion = 1;
    r.SSHUser = u.name;
    r.SSHPassword = u.password;
    r.LoginUser = "nobody-here";    // never typed on an SSH site
    r.AfterLoginCmd = "touch " + marks.Mark("ssh").toStdString() + "^M";
    panel.SetSite(r);
    TSSHWSocket* sock = panel.GetEmulator()->TelnetCnx()->Socket();
    std::vector<std::string> errors;
    sock->KnownHostsPath = marks.Mark("known_hosts").toStdString();
    sock->OnHostKeyQuestion = [](const std::string&, int, const std::string&, const std::string&) { return true; };
    sock->OnSSHError = [&](const std::string& m) { errors.push_back(m); };
    sock->OnCredentials = [](const std::string&, std::string&, std::string&, bool) { return false; };
    panel.Connect();
    ASSERT_TRUE(testkit::WaitFor([&] { return QFile::exists(marks.Mark("ssh")); }, 30000))
        << (errors.empty() ? "" : errors[0]);
    EXPECT_EQ(panel.GetSite().AutoLogin, 0);
    EXPECT_FALSE(panel.LoginArmed());

    // SSH unticked while connected: the session goes on as it is
    TSiteRecord off = panel.GetSite();
    off.UseSSH = 0;
    panel.ApplySiteRecord(off, panel.GetEmulator());
    EXPECT_TRUE(sock->SSHEnabled());
    EXPECT_TRUE(panel.GetEmulator()->IsConnected());
    panel.SendMacro("touch " + marks.Mark("again").toStdString() + "^M", {});
    EXPECT_TRUE(testkit::WaitFor([&] { return QFile::exists(marks.Mark("again")); }, 20000));
    panel.Abort();
}

}  // namespace
