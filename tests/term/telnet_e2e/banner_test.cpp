// An SSH server's banner in the terminal, against paramiko and OpenSSH's sshd: shown
// before the login, in the terminal's code page, as text only (a server cannot drive the
// terminal with it).
#include "term/tnemulvt.h"

#include "common/qtwait.h"
#include "common/sshd.h"
#include "platform/qcodepage.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <fstream>

using namespace norva;

namespace {

// The banner as the server sends it: Big5-able text, a colour escape, a title escape
// ended by BEL, a C1 control introducer, a CR and a tab.
const std::string kBanner = "歡迎光臨 \x1b[31mred\x1b[0m\x1b]0;title\x07 \xc2\x9b" "2J\r\tend";
// What the terminal's first row must read: the text, without the controls.
const std::string kShown = UnicodeToBig5(QString::fromUtf8("歡迎光臨 [31mred[0m]0;title 2J\tend"));

std::string Row(const TTnEmulVT& vt, int row) {
    const TLine& l = vt.Screen.LineAt(row);
    return std::string(reinterpret_cast<const char*>(l.Text), static_cast<std::size_t>(vt.Cols()));
}

bool ScreenHas(const TTnEmulVT& vt, const std::string& text) {
    for (int r = 0; r < vt.Rows(); ++r)
        if (Row(vt, r).find(text) != std::string::npos) return true;
    return false;
}

struct Terminal {
    TTnEmulVT vt;
    QTemporaryDir home;
    Terminal(int port, const std::string& user, const std::string& password) {
        vt.resize(vt.sizeHint());
        vt.show();
        vt.TelnetCnx()->SetTermType("vt100");
        vt.TelnetCnx()->SetIsSSH(true);
        vt.TelnetCnx()->SetSSHCredentials(user, password);
        vt.TelnetCnx()->Socket()->KnownHostsPath = home.filePath("known_hosts").toStdString();
        vt.TelnetCnx()->Socket()->OnHostKeyQuestion = [](auto&&...) { return true; };
        vt.SetAddress("127.0.0.1", std::to_string(port));
        vt.Connect();
    }
    void CheckBanner() {
        ASSERT_TRUE(testkit::WaitFor([&] { return ScreenHas(vt, kShown.substr(0, 8)); }, 30000));
        // The tab moves to the next stop; the cells it passes stay blank.
        std::string want = kShown.substr(0, kShown.find('\t'));
        want.resize((want.size() / 8 + 1) * 8, ' ');
        want += "end";
        EXPECT_EQ(Row(vt, 0).substr(0, want.size()), want);
        for (int c = 0; c < vt.Cols(); ++c) EXPECT_EQ(vt.Screen.LineAt(0).Attr[c], attr::Normal) << "column " << c;
        EXPECT_EQ(vt.Screen.Attribute(), attr::Normal);
        EXPECT_FALSE(vt.Screen.InEscape());
    }
};

TEST(SSHBanner, Paramiko) {
    if (!QFile::exists("/usr/bin/python3") ||
        QProcess::execute("/usr/bin/python3", {"-c", "import paramiko"}) != 0)
        GTEST_SKIP() << "python3-paramiko is not installed";
    QProcess peer;
    peer.start("/usr/bin/python3", {NORVA_SOURCE_DIR "/tests/net/sshpeer/paramiko_peer.py", "--password", "s3cret",
                                    "--banner", QString::fromStdString(kBanner)});
    ASSERT_TRUE(peer.waitForStarted(10000));
    QByteArray line;
    ASSERT_TRUE(testkit::WaitFor([&] {
        if (peer.canReadLine()) line = peer.readLine();
        return line.startsWith("PORT ") || peer.state() == QProcess::NotRunning;
    }, 30000));
    ASSERT_TRUE(line.startsWith("PORT ")) << line.toStdString();
    Terminal t(line.mid(5).trimmed().toInt(), "bob", "s3cret");
    t.CheckBanner();
    // Then the session: the shell's first words below the banner.
    EXPECT_TRUE(testkit::WaitFor([&] { return ScreenHas(t.vt, "ready"); }, 30000));
    EXPECT_EQ(Row(t.vt, 0).substr(0, 8), kShown.substr(0, 8));
    t.vt.Disconnect();
    peer.kill();
    peer.waitForFinished(3000);
}

TEST(SSHBanner, OpenSSH) {
    peers::TestUser user = peers::TestUser::Get("norvabanner");
    if (user.name.empty()) GTEST_SKIP() << "needs root to make a throwaway login for sshd";
    QTemporaryDir dir;
    const std::string bannerFile = dir.filePath("banner").toStdString();
    {
        std::ofstream(bannerFile, std::ios::binary) << kBanner << "\n";
    }
    peers::Sshd sshd("Banner " + bannerFile + "\n");
    ASSERT_TRUE(sshd.Ok()) << sshd.Error();
    Terminal t(sshd.Port(), user.name, user.password);
    t.CheckBanner();
    ASSERT_TRUE(testkit::WaitFor([&] { return t.vt.TelnetCnx()->SendStr("") == 0; }, 30000));
    t.vt.TelnetCnx()->SendStr("echo in-$((40+2))\n");
    EXPECT_TRUE(testkit::WaitFor([&] { return ScreenHas(t.vt, "in-42"); }, 30000));
    t.vt.Disconnect();
}

}  // namespace
