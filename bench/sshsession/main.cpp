// Benchmark: SSH-2 (3des-cbc, hmac-sha1) bulk download and keystroke round trip through
// the SSH socket against a loopback OpenSSH sshd, measured in the same run as OpenSSH's own
// ssh client with the same cipher and MAC. Needs root (it makes a throwaway login).
#include "common/ports.h"
#include "common/qtwait.h"
#include "net/sshsock/sshwsock.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <openssl/rand.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <functional>

using namespace norva;

namespace {

const char* kUser = "norvabench";
constexpr qint64 kBulk = 256LL << 20;

using testkit::WaitFor;

int Run(const QString& prog, const QStringList& args, const QByteArray& input = {}) {
    QProcess p;
    p.start(prog, args);
    if (!p.waitForStarted()) return -1;
    p.write(input);
    p.closeWriteChannel();
    p.waitForFinished(120000);
    return p.exitCode();
}

// Our side: the connection's SSH socket, as a terminal tab uses it.
struct Client {
    TSSHWSocket sock;
    qint64 received = 0;
    std::string tail;
    bool closed = false;
    explicit Client(const std::string& kh) {
        sock.SetSSH(true);
        sock.KnownHostsPath = kh;
        sock.TermType = "vt100";
        sock.SetTermSize(80, 24);
        sock.OnHostKeyQuestion = [](auto&&...) { return true; };
        sock.OnSSHError = [](const std::string& m) { std::fprintf(stderr, "ssh error: %s\n", m.c_str()); };
        sock.OnSessionClosed = [this](TCustomWSocket*, uint16_t) { closed = true; };
        sock.OnDataAvailable = [this](TCustomWSocket*, uint16_t) {
            char buf[2048];
            int n;
            while ((n = sock.Receive(buf, sizeof buf)) > 0) {
                received += n;
                tail.append(buf, size_t(n));
                if (tail.size() > 4096) tail.erase(0, tail.size() - 256);
            }
        };
    }
    bool Type(const std::string& s) {
        WaitFor([&] { return closed || sock.Send("", 0) == 0; }, 20000);
        return sock.Send(s.data(), int(s.size())) == int(s.size());
    }
};

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (geteuid() != 0 || !QFile::exists("/usr/sbin/sshd") || !QFile::exists("/usr/bin/sshpass")) {
        std::printf("skipped: needs root, sshd and sshpass\n");
        return 0;
    }
    QTemporaryDir dir;
    Run("userdel", {"-r", kUser});
    Run("useradd", {"-m", "-s", "/bin/sh", kUser});
    unsigned char raw[12];
    RAND_bytes(raw, sizeof raw);
    std::string pw = "Pw";
    for (unsigned char c : raw) pw += "abcdefghijkmnpqrstuvwxyz23456789"[c % 32];
    Run("chpasswd", {}, QByteArray::fromStdString(std::string(kUser) + ":" + pw + "\n"));
    const QString key = dir.filePath("hk");
    Run("ssh-keygen", {"-q", "-t", "dsa", "-N", "", "-f", key});
    QFile cfg(dir.filePath("cfg"));
    cfg.open(QIODevice::WriteOnly);
    cfg.write(QString("HostKey %1\nHostKeyAlgorithms +ssh-dss\n"
                      "KexAlgorithms +diffie-hellman-group1-sha1\nCiphers +3des-cbc\nMACs +hmac-sha1\n"
                      "PidFile none\nUsePAM no\nPasswordAuthentication yes\nKbdInteractiveAuthentication no\n"
                      "PubkeyAuthentication no\nUseDNS no\nLogLevel QUIET\n")
                  .arg(key).toUtf8());
    cfg.close();
    ::mkdir("/run/sshd", 0755);
    // sshd per connection (sshd -i) behind a launcher on a port the system chose.
    QProcess sshd;
    sshd.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    const int port = testkit::StartReportingPort(
        sshd, "/usr/bin/python3",
        {NORVA_SOURCE_DIR "/tests/peers/inetd.py", "--", "/usr/sbin/sshd", "-i", "-e", "-f", cfg.fileName()});
    if (!port) {
        std::printf("skipped: the sshd launcher did not start\n");
        return 0;
    }
    const QString file = dir.filePath("bulk");
    Run("sh", {"-c", QString("head -c %1 /dev/urandom > %2 && chmod 644 %2 && chmod 755 %3")
                         .arg(kBulk).arg(file, dir.path())});

    // OpenSSH's client, same cipher and MAC. Its login time (a run of "true") is taken
    // off, since ours is timed from the shell prompt on.
    auto sshArgs = [&](const QString& cmd) {
        return QStringList{"-p", QString::fromStdString(pw), "ssh", "-tt", "-F", "/dev/null", "-c",
                           "3des-cbc", "-m", "hmac-sha1", "-o", "KexAlgorithms=diffie-hellman-group1-sha1",
                           "-o", "HostKeyAlgorithms=ssh-dss", "-o", "StrictHostKeyChecking=no", "-o",
                           "UserKnownHostsFile=/dev/null", "-o", "LogLevel=ERROR", "-p",
                           QString::number(port), QString(kUser) + "@127.0.0.1", cmd};
    };
    QElapsedTimer t;
    t.start();
    {
        QProcess login;
        login.setStandardOutputFile(QProcess::nullDevice());
        login.start("sshpass", sshArgs("stty raw -echo; true"));
        login.waitForFinished(60000);
    }
    const qint64 loginMs = t.elapsed();
    t.restart();
    QProcess ssh;
    ssh.setStandardOutputFile(QProcess::nullDevice());
    // Through a pty as ours goes (raw mode, so the bytes pass unchanged).
    ssh.start("sshpass", sshArgs("stty raw -echo; cat " + file));
    ssh.waitForFinished(600000);
    const double opensshMBs = kBulk / 1048576.0 / ((t.elapsed() - loginMs) / 1000.0);

    // Ours: the same file through the pty in raw mode, into a null consumer.
    Client cl(dir.filePath("kh").toStdString());
    cl.sock.SetCredentials(kUser, pw);
    cl.sock.Addr = "127.0.0.1";
    cl.sock.Port = std::to_string(port);
    cl.sock.Connect();
    cl.Type("stty raw -echo; echo GO\n");
    WaitFor([&] { return cl.tail.find("GO") != std::string::npos || cl.closed; }, 20000);
    const qint64 base = cl.received;
    t.restart();
    cl.Type("cat " + file.toStdString() + "\n");
    WaitFor([&] { return cl.received - base >= kBulk || cl.closed; }, 600000);
    const double oursMBs = (cl.received - base) / 1048576.0 / (t.elapsed() / 1000.0);

    // Keystroke round trip: one byte typed to its echo, through cat in raw mode.
    cl.Type("stty raw echo; cat > /dev/null\n");
    WaitFor([] { return false; }, 300);
    const int rounds = 200;
    t.restart();
    for (int i = 0; i < rounds; ++i) {
        const qint64 before = cl.received;
        cl.Type("k");
        WaitFor([&] { return cl.received > before || cl.closed; }, 5000);
    }
    const double oursRtt = t.nsecsElapsed() / 1000.0 / rounds;

    QProcess tty;
    tty.start("sshpass", {"-p", QString::fromStdString(pw), "ssh", "-tt", "-F", "/dev/null", "-c",
                          "3des-cbc", "-m", "hmac-sha1", "-o", "KexAlgorithms=diffie-hellman-group1-sha1",
                          "-o", "HostKeyAlgorithms=ssh-dss", "-o", "StrictHostKeyChecking=no", "-o",
                          "UserKnownHostsFile=/dev/null", "-o", "LogLevel=ERROR", "-p",
                          QString::number(port), QString(kUser) + "@127.0.0.1", "stty raw echo; echo GO; cat > /dev/null"});
    QByteArray ttyOut;
    WaitFor([&] { ttyOut += tty.readAll(); return ttyOut.contains("GO"); }, 20000);
    t.restart();
    for (int i = 0; i < rounds; ++i) {
        tty.write("k");
        WaitFor([&] { return tty.bytesAvailable() > 0; }, 5000);
        tty.readAll();
    }
    const double opensshRtt = t.nsecsElapsed() / 1000.0 / rounds;
    tty.kill();
    tty.waitForFinished();

    std::printf("bulk download 256 MiB, 3des-cbc + hmac-sha1, loopback\n");
    std::printf("  norva   %8.2f MB/s\n  openssh %8.2f MB/s\n  ratio   %8.1f %% (goal >= 90 %%)\n",
                oursMBs, opensshMBs, 100.0 * oursMBs / opensshMBs);
    std::printf("keystroke round trip (typed byte to its echo), %d rounds\n", rounds);
    std::printf("  norva   %8.1f us\n  openssh %8.1f us\n", oursRtt, opensshRtt);

    cl.sock.Close();
    sshd.terminate();
    sshd.waitForFinished();
    Run("userdel", {"-r", kUser});
    return 0;
}
