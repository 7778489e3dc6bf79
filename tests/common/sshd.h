// Test support: real SSH and login peers — a throw-away local account and OpenSSH's sshd
// with its own config, started per connection (sshd -i) by a launcher on a loopback port
// the system chose (tests/peers/inetd.py).
#pragma once

#include "common/ports.h"
#include "common/qtwait.h"

#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QStringList>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <openssl/rand.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

namespace peers {

// Runs a program to its end; its exit code (-1 when it could not run).
inline int Run(const QString& program, const QStringList& args, QByteArray* out = nullptr,
               const QByteArray& input = {});

// A local account with a random password, made when the tests run as root and removed
// afterwards (Remove, or a leftover at the next Get). Empty name when none could be made.
// Each test program takes an account name of its own, and the process id makes it
// unique on the machine, so programs run side by side (in this build or another one) do
// not remove or re-create each other's account.
struct TestUser {
    std::string name, password;
    static TestUser& Get(const std::string& account = "norvassh");
    static void Remove();

private:
    std::string account;
    bool tried = false;
    static TestUser& Slot() {
        static TestUser user;
        return user;
    }
};

// sshd with a DSA host key and the legacy algorithms switched on, plus extra config.
class Sshd {
public:
    explicit Sshd(const std::string& extraConfig = {});
    ~Sshd();
    bool Ok() const { return ok_; }
    const std::string& Error() const { return error_; }
    int Port() const { return port_; }
    std::string HostKeyBlob() const { return blob_; }      // as sent in KEXDH_REPLY
    std::string HostFingerprint() const { return fp_; }    // ssh-keygen -l output
    QString Dir() const { return dir_.path(); }

private:
    QTemporaryDir dir_;
    QProcess proc_;
    int port_ = 0;
    bool ok_ = false;
    std::string error_, blob_, fp_;
};

// Serves the event loop until pred holds or the limit passes.
inline bool WaitForSshd(const std::function<bool()>& pred, int limitMs) { return testkit::WaitFor(pred, limitMs); }

inline int Run(const QString& program, const QStringList& args, QByteArray* out, const QByteArray& input) {
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    if (!p.waitForStarted(10000)) return -1;
    if (!input.isEmpty()) p.write(input);
    p.closeWriteChannel();
    p.waitForFinished(60000);
    if (out) *out = p.readAll();
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

inline TestUser& TestUser::Get(const std::string& name) {
    TestUser& g_user = Slot();
    if (g_user.tried) return g_user;
    g_user.tried = true;
    const std::string unique = name + "_" + std::to_string(::getpid());
    g_user.account = unique;
    if (geteuid() != 0) return g_user;
    Run("userdel", {"-r", QString::fromStdString(unique)});  // a leftover of a killed run
    if (Run("useradd", {"-m", "-s", "/bin/sh", QString::fromStdString(unique)}) != 0) return g_user;
    unsigned char raw[12];
    RAND_bytes(raw, sizeof raw);
    std::string pw = "Pw";
    for (unsigned char c : raw) pw += "abcdefghijkmnpqrstuvwxyz23456789"[c % 32];
    if (Run("chpasswd", {}, nullptr, QByteArray::fromStdString(unique + ":" + pw + "\n")) != 0) {
        Remove();
        return g_user;
    }
    g_user.name = unique;
    g_user.password = pw;
    return g_user;
}

inline void TestUser::Remove() {
    TestUser& g_user = Slot();
    if (g_user.tried && !g_user.account.empty())
        Run("userdel", {"-r", QString::fromStdString(g_user.account)});
    g_user = {};
}

inline Sshd::Sshd(const std::string& extraConfig) {
    if (!QFile::exists("/usr/sbin/sshd")) {
        error_ = "/usr/sbin/sshd is not installed";
        return;
    }
    const QString key = dir_.filePath("host_dsa");
    if (Run("ssh-keygen", {"-q", "-t", "dsa", "-N", "", "-f", key}) != 0) {
        error_ = "ssh-keygen -t dsa failed";
        return;
    }
    QByteArray fp;
    Run("ssh-keygen", {"-lf", key + ".pub"}, &fp);
    fp_ = fp.split(' ').value(1).toStdString();
    QFile pub(key + ".pub");
    pub.open(QIODevice::ReadOnly);
    blob_ = QByteArray::fromBase64(pub.readAll().split(' ').value(1)).toStdString();
    const std::string cfg = "HostKey " + key.toStdString() +
                            "\nHostKeyAlgorithms +ssh-dss\nKexAlgorithms +diffie-hellman-group1-sha1\n"
                            "Ciphers +3des-cbc\nMACs +hmac-sha1\nPidFile none"
                            "\nUsePAM no\nPasswordAuthentication yes\nKbdInteractiveAuthentication no\n"
                            "PubkeyAuthentication no\nStrictModes no\nUseDNS no\nLogLevel QUIET\n"
                            "MaxAuthTries 10\n" + extraConfig + "\n";
    QFile f(dir_.filePath("sshd_config"));
    f.open(QIODevice::WriteOnly);
    f.write(cfg.data(), qint64(cfg.size()));
    f.close();
    ::mkdir("/run/sshd", 0755);
    if (!QFile::exists("/usr/bin/python3")) {
        error_ = "/usr/bin/python3 is not installed";
        return;
    }
    proc_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    port_ = testkit::StartReportingPort(
        proc_, "/usr/bin/python3",
        {NORVA_SOURCE_DIR "/tests/peers/inetd.py", "--", "/usr/sbin/sshd", "-i", "-e", "-f", f.fileName()}, &error_);
    if (!port_) return;
    // sshd reads its config per connection: one probe that sees its greeting proves it.
    QTcpSocket probe;
    probe.connectToHost("127.0.0.1", quint16(port_));
    ok_ = probe.waitForConnected(5000) &&
          WaitForSshd([&] { return probe.bytesAvailable() >= 4 || probe.state() != QAbstractSocket::ConnectedState; },
                      20000) &&
          probe.peek(4) == "SSH-";
    if (!ok_) error_ = "sshd did not greet (config rejected?)";
}

inline Sshd::~Sshd() {
    if (proc_.state() != QProcess::NotRunning) {
        proc_.terminate();
        if (!proc_.waitForFinished(5000)) proc_.kill();
        proc_.waitForFinished(2000);
    }
}

}  // namespace peers
