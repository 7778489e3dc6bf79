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
#include <vector>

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

// A host key for sshd: ssh-keygen's type and size (0: its default).
struct HostKeySpec {
    const char* type;
    int bits = 0;
};

// sshd on a loopback port. The default one has a DSA host key and the legacy algorithms
// switched on (plus extra config); the other keeps Debian's stock algorithms, with the
// host keys given, extra config and extra sshd arguments ("-o KexAlgorithms=...").
class Sshd {
public:
    explicit Sshd(const std::string& extraConfig = {});
    Sshd(const std::vector<HostKeySpec>& keys, const std::string& extraConfig, const QStringList& sshdArgs = {});
    ~Sshd();
    bool Ok() const { return ok_; }
    const std::string& Error() const { return error_; }
    int Port() const { return port_; }
    // The host key of that key type ("ssh-ed25519", ...; empty: the first one) as sent in
    // the key exchange, and its fingerprint as ssh-keygen -l prints it.
    std::string HostKeyBlob(const std::string& type = {}) const { return Find(type).blob; }
    std::string HostFingerprint(const std::string& type = {}) const { return Find(type).fingerprint; }
    QString Dir() const { return dir_.path(); }

private:
    struct KeyInfo {
        std::string type, file, blob, fingerprint;
    };
    void Launch(const std::vector<HostKeySpec>& keys, const std::string& config, const QStringList& sshdArgs);
    const KeyInfo& Find(const std::string& type) const;

    QTemporaryDir dir_;
    QProcess proc_;
    int port_ = 0;
    bool ok_ = false;
    std::string error_;
    std::vector<KeyInfo> keys_;
};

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

// The private key file of that spec, made once per test program (RSA keys take a while).
inline std::string HostKeyFile(const HostKeySpec& spec, std::string* error) {
    static QTemporaryDir dir;
    const QString file = dir.filePath(QString("host_%1_%2").arg(spec.type).arg(spec.bits));
    if (QFile::exists(file)) return file.toStdString();
    QStringList args{"-q", "-t", spec.type, "-N", "", "-f", file};
    if (spec.bits) args << "-b" << QString::number(spec.bits);
    if (Run("ssh-keygen", args) != 0) {
        *error = std::string("ssh-keygen -t ") + spec.type + " failed";
        return {};
    }
    return file.toStdString();
}

inline Sshd::Sshd(const std::string& extraConfig) {
    Launch({{"dsa"}},
           "HostKeyAlgorithms +ssh-dss\nKexAlgorithms +diffie-hellman-group1-sha1\n"
           "Ciphers +3des-cbc\nMACs +hmac-sha1\n" + extraConfig,
           {});
}

inline Sshd::Sshd(const std::vector<HostKeySpec>& keys, const std::string& extraConfig, const QStringList& sshdArgs) {
    Launch(keys, extraConfig, sshdArgs);
}

inline const Sshd::KeyInfo& Sshd::Find(const std::string& type) const {
    static const KeyInfo none;
    for (const auto& k : keys_)
        if (type.empty() || k.type == type) return k;
    return none;
}

inline void Sshd::Launch(const std::vector<HostKeySpec>& keys, const std::string& config, const QStringList& sshdArgs) {
    if (!QFile::exists("/usr/sbin/sshd")) {
        error_ = "/usr/sbin/sshd is not installed";
        return;
    }
    std::string hostKeys;
    for (const auto& spec : keys) {
        KeyInfo k;
        k.file = HostKeyFile(spec, &error_);
        if (k.file.empty()) return;
        const QString file = QString::fromStdString(k.file);
        QByteArray fp;
        Run("ssh-keygen", {"-lf", file + ".pub"}, &fp);
        k.fingerprint = fp.split(' ').value(1).toStdString();
        QFile pub(file + ".pub");
        pub.open(QIODevice::ReadOnly);
        const QList<QByteArray> fields = pub.readAll().split(' ');
        k.type = fields.value(0).toStdString();
        k.blob = QByteArray::fromBase64(fields.value(1)).toStdString();
        hostKeys += "HostKey " + k.file + "\n";
        keys_.push_back(std::move(k));
    }
    const std::string cfg = hostKeys + "PidFile none"
                            "\nUsePAM no\nPasswordAuthentication yes\nKbdInteractiveAuthentication no\n"
                            "PubkeyAuthentication no\nStrictModes no\nUseDNS no\nLogLevel QUIET\n"
                            "MaxAuthTries 10\n" + config + "\n";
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
        QStringList{NORVA_SOURCE_DIR "/tests/peers/inetd.py", "--", "/usr/sbin/sshd", "-i", "-e", "-f", f.fileName()} +
            sshdArgs,
        &error_);
    if (!port_) return;
    // sshd reads its config per connection: one probe that sees its greeting proves it.
    QTcpSocket probe;
    probe.connectToHost("127.0.0.1", quint16(port_));
    ok_ = probe.waitForConnected(5000) &&
          testkit::WaitFor([&] { return probe.bytesAvailable() >= 4 || probe.state() != QAbstractSocket::ConnectedState; }) &&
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
