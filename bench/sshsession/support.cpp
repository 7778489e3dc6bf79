// Benchmark support: login, sshd launcher, OpenSSH arguments, and ZModem over SSH beside
// lrzsz over OpenSSH.
#include "bench.h"

#include "net/telnet/tncnx.h"
#include "net/zmodem/zpmodem.h"

#include <QElapsedTimer>
#include <QFile>

#include <openssl/rand.h>
#include <sys/stat.h>

#include <cstdio>

namespace sshbench {

using namespace norva;

namespace {
// The account name is fixed, so each run reuses the same login; MakeLogin removes any leftover
// account of this name before making it again.
const char* kUser = "norvabench";
constexpr qint64 kZModemBytes = 64LL << 20;
}  // namespace

// Deleting first means a run that died before DropLogin still starts from a fresh home; the exit
// codes are ignored, so a missing account is fine. The password is "Pw" plus 12 characters, each a
// random byte modulo 32 picking from the 32-symbol alphabet (256 is a multiple of 32, so each
// symbol is equally likely), and it reaches chpasswd on stdin as one "user:password" line.
Login MakeLogin() {
    Run("userdel", {"-r", kUser});
    Run("useradd", {"-m", "-s", "/bin/sh", kUser});
    unsigned char raw[12];
    RAND_bytes(raw, sizeof raw);
    std::string pw = "Pw";
    for (unsigned char c : raw) pw += "abcdefghijkmnpqrstuvwxyz23456789"[c % 32];
    Run("chpasswd", {}, QByteArray::fromStdString(std::string(kUser) + ":" + pw + "\n"));
    return {kUser, pw};
}

// Removes the account and its home made by MakeLogin.
void DropLogin(const Login& login) { Run("userdel", {"-r", QString::fromStdString(login.user)}); }

// The "+" entries add the legacy algorithms to sshd's defaults. Each row's single cipher and MAC
// are then forced by the launcher's -o options, which sshd takes over the file.
QString WriteSshdConfig(const QTemporaryDir& dir) {
    const QString key = dir.filePath("hk");
    // An empty passphrase (-N "") lets sshd load the key without a prompt.
    Run("ssh-keygen", {"-q", "-t", "dsa", "-N", "", "-f", key});
    QFile cfg(dir.filePath("cfg"));
    cfg.open(QIODevice::WriteOnly);
    cfg.write(QString("HostKey %1\nHostKeyAlgorithms +ssh-dss\n"
                      "KexAlgorithms +diffie-hellman-group1-sha1\nCiphers +3des-cbc\nMACs +hmac-sha1\n"
                      "PidFile none\nUsePAM no\nPasswordAuthentication yes\nKbdInteractiveAuthentication no\n"
                      "PubkeyAuthentication no\nUseDNS no\nLogLevel QUIET\n")
                  .arg(key)
                  .toUtf8());
    cfg.close();
    ::mkdir("/run/sshd", 0755);
    return cfg.fileName();
}

// Stops a launcher still running, waiting at most 5 s, so each row's sshd ends with its Launcher.
Launcher::~Launcher() {
    if (proc_.state() != QProcess::NotRunning) {
        proc_.terminate();
        proc_.waitForFinished(5000);
    }
}

// stderr is passed through, so sshd's -e messages show beside the benchmark's output. The returned
// port is 0 when the launcher did not start, which the callers check.
int Launcher::Start(const QString& config, const Row& row) {
    proc_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QStringList args{NORVA_SOURCE_DIR "/tests/peers/inetd.py", "--", "/usr/sbin/sshd", "-i", "-e", "-f", config,
                     "-o", QString("Ciphers=") + row.cipher};
    // AEAD rows have no MAC, so sshd keeps its MAC list for them.
    if (row.mac) args << "-o" << QString("MACs=") + row.mac;
    return testkit::StartReportingPort(proc_, "/usr/bin/python3", args);
}

// The list starts with sshpass's own -p. "-tt" forces a pty although the benchmark's stdin is a
// pipe, and "-T" gives none, so a binary stream passes unaltered. "-F /dev/null" shuts out any
// user config, and the host key is neither checked nor recorded. The command goes last.
QStringList SshArgs(const Login& login, int port, const Row& row, const QString& cmd, bool pty) {
    QStringList a{"-p", QString::fromStdString(login.password), "ssh", pty ? "-tt" : "-T", "-F", "/dev/null",
                  "-c", row.cipher};
    if (row.mac) a << "-m" << row.mac;
    a << "-o" << "KexAlgorithms=diffie-hellman-group1-sha1" << "-o" << "HostKeyAlgorithms=ssh-dss" << "-o"
      << "StrictHostKeyChecking=no" << "-o" << "UserKnownHostsFile=/dev/null" << "-o" << "LogLevel=ERROR"
      << "-p" << QString::number(port) << QString::fromStdString(login.user) + "@127.0.0.1" << cmd;
    return a;
}

namespace {

// Seconds for our terminal link (TTnCnx over SSH, the ZModem engine) to download file
// into folder; negative on failure.
double OursZModem(const Login& login, int port, const QString& file, const QString& folder) {
    // The factory stores a pointer to the engine it makes, so the end test below can query the
    // engine's core.
    TTnCnx cnx;
    TzpModem* engine = nullptr;
    std::string screen;
    int rzEnds = 0;
    cnx.SetAddress("127.0.0.1", std::to_string(port));
    cnx.SetIsSSH(true);
    cnx.SetSSHCredentials(login.user, login.password);
    cnx.Socket()->KnownHostsPath = (folder + "/kh").toStdString();
    cnx.Socket()->OnHostKeyQuestion = [](auto&&...) { return true; };
    cnx.SetZModemEnabled(true);
    cnx.SetDownloadPath(folder.toStdString() + "/");
    // Only the tail of the screen is kept: past 4096 bytes it is cut to the last 256, enough to
    // find READY.
    cnx.OnDataAvailable = [&](TTnCnx*, const char* b, int n) {
        screen.append(b, size_t(n));
        if (screen.size() > 4096) screen.erase(0, screen.size() - 256);
    };
    cnx.OnRZEnd = [&](TTnCnx*) { ++rzEnds; };
    cnx.SetEngineFactory([&](TTnCnx& owner) -> std::unique_ptr<TZModemEngine> {
        auto e = std::make_unique<TzpModem>(owner);
        engine = e.get();
        return e;
    });
    cnx.Connect();
    // Sends are refused until the shell's channel is open.
    if (!WaitFor([&] { return cnx.SendStr("echo RE\"\"ADY\r") > 0; }, 20000) ||
        !WaitFor([&] { return screen.find("READY") != std::string::npos; }, 20000))
        return -1;
    QElapsedTimer t;
    t.start();
    cnx.SendStr("sz -q " + file.toStdString() + "\r");
    // The wait ends either when OnRZEnd has fired or when the engine's core is inactive with an
    // outcome other than Running.
    auto ended = [&] {
        return rzEnds > 0 || (engine && !engine->Core().Active() && engine->Core().Outcome() != TZModemOutcome::Running);
    };
    // Success needs the wait not to time out, an engine to exist and its last transfer to be
    // reported good. The time is taken before "exit" is sent.
    const bool ok = WaitFor(ended, 600000) && engine && engine->LastTransferOk();
    const double s = t.elapsed() / 1000.0;
    cnx.SendStr("exit\r");
    // A short pause lets "exit" reach the shell before cnx is destroyed on return.
    WaitFor([] { return false; }, 200);
    return ok ? s : -1;
}

// Seconds for sz over OpenSSH's ssh into a local rz (its pipes wired both ways by the
// shell's coprocess); negative on failure.
double LrzszZModem(const Login& login, int port, const Row& row, const QString& file, const QString& folder) {
    // No pty here, so sz's binary stream reaches rz unchanged.
    QStringList ssh = SshArgs(login, port, row, "sz -q " + file, false);
    QString line = "sshpass";
    for (const QString& a : ssh) line += " '" + a + "'";
    // coproc S runs sshpass with its output at S[0] and its input at S[1]. rz reads the one and
    // writes the other, and wait collects the coprocess. The cd makes rz store the file in folder.
    // This time includes ssh's login.
    const QString script = QString("cd '%1' && coproc S { %2; } && rz -q <&${S[0]} >&${S[1]}; wait").arg(folder, line);
    QElapsedTimer t;
    t.start();
    QProcess p;
    p.start("bash", {"-c", script});
    // A timeout or a nonzero exit counts as failure.
    if (!p.waitForFinished(600000) || p.exitCode() != 0) return -1;
    return t.elapsed() / 1000.0;
}

}  // namespace

void RunZModem(const Login& login, const QString& config, const QTemporaryDir& dir) {
    const Row gcm{"aes128-gcm@openssh.com", "aes128-gcm@openssh.com", nullptr};
    const QString file = dir.filePath("zbulk");
    // 64 << 20 is 67,108,864 bytes. Mode 644 lets the benchmark login read it.
    Run("sh", {"-c", QString("head -c %1 /dev/urandom > %2 && chmod 644 %2").arg(kZModemBytes).arg(file)});
    Launcher sshd;
    const int port = sshd.Start(config, gcm);
    if (!port) {
        std::printf("ZModem: the sshd launcher did not start\n");
        return;
    }
    const double mb = kZModemBytes / 1048576.0;
    double best = 0, bestBase = 0;
    // Each round downloads into fresh folders. A side counts only with a positive time and a
    // received file of exactly kZModemBytes. The best is the highest rate: 64 MiB in 2 s gives 32
    // MB/s.
    for (int round = 0; round < 3; ++round) {
        QTemporaryDir ours, base;
        const double s = OursZModem(login, port, file, ours.path());
        const bool ok = QFile(ours.filePath("zbulk")).size() == kZModemBytes;
        const double sb = LrzszZModem(login, port, gcm, file, base.path());
        const bool okBase = QFile(base.filePath("zbulk")).size() == kZModemBytes;
        if (s > 0 && ok) best = std::max(best, mb / s);
        if (sb > 0 && okBase) bestBase = std::max(bestBase, mb / sb);
    }
    std::printf("ZModem download 64 MiB over SSH, aes128-gcm@openssh.com, best of 3\n");
    std::printf("  norva (engine over our SSH)  %8.2f MB/s\n", best);
    std::printf("  lrzsz sz -> rz over OpenSSH  %8.2f MB/s\n", bestBase);
    // The ratio is printed as 0 when lrzsz never succeeded.
    std::printf("  ratio                        %8.2fx (goal >= 1.00)\n", bestBase > 0 ? best / bestBase : 0.0);
}

}  // namespace sshbench
