// Benchmark: SSH-2 bulk download and keystroke round trip through the SSH socket against a
// loopback OpenSSH sshd, one row per cipher and MAC (each forced on the server), measured
// in the same run as OpenSSH's own ssh client with the same cipher and MAC; then ZModem
// over SSH (aes128-gcm) beside lrzsz over OpenSSH's ssh. Needs root (it makes a
// throwaway login) and sshpass.
#include "bench.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <openssl/rand.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <span>
#include <string>

using namespace norva;
using namespace sshbench;

namespace {

constexpr qint64 kBulk = 256LL << 20;
constexpr int kRounds = 200;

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
            char buf[16384];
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

struct Figures {
    double oursMBs = 0, opensshMBs = 0, oursRtt = 0, opensshRtt = 0;
};

// Bulk download and round trip through our socket.
void MeasureOurs(const Login& login, int port, const QString& file, Figures& f) {
    QTemporaryDir dir;
    Client cl(dir.filePath("kh").toStdString());
    cl.sock.SetCredentials(login.user, login.password);
    cl.sock.Addr = "127.0.0.1";
    cl.sock.Port = std::to_string(port);
    cl.sock.Connect();
    cl.Type("stty raw -echo; echo G\"\"O\n");
    WaitFor([&] { return cl.tail.find("GO") != std::string::npos || cl.closed; }, 20000);
    const qint64 base = cl.received;
    QElapsedTimer t;
    t.start();
    cl.Type("cat " + file.toStdString() + "\n");
    WaitFor([&] { return cl.received - base >= kBulk || cl.closed; }, 600000);
    f.oursMBs = (cl.received - base) / 1048576.0 / (t.elapsed() / 1000.0);

    // Keystroke round trip: one byte typed to its echo, through cat in raw mode.
    cl.Type("stty raw echo; cat > /dev/null\n");
    WaitFor([] { return false; }, 300);
    t.restart();
    for (int i = 0; i < kRounds; ++i) {
        const qint64 before = cl.received;
        cl.Type("k");
        WaitFor([&] { return cl.received > before || cl.closed; }, 5000);
    }
    f.oursRtt = t.nsecsElapsed() / 1000.0 / kRounds;
    cl.sock.Close();
}

// The same through OpenSSH's client. Its login time (a run of "true") is taken off the
// download, since ours is timed from the shell prompt on.
void MeasureOpenSSH(const Login& login, int port, const Row& row, const QString& file, Figures& f) {
    QElapsedTimer t;
    t.start();
    {
        QProcess p;
        p.setStandardOutputFile(QProcess::nullDevice());
        p.start("sshpass", SshArgs(login, port, row, "stty raw -echo; true"));
        p.waitForFinished(60000);
    }
    const qint64 loginMs = t.elapsed();
    t.restart();
    {
        QProcess ssh;
        ssh.setStandardOutputFile(QProcess::nullDevice());
        // Through a pty as ours goes (raw mode, so the bytes pass unchanged).
        ssh.start("sshpass", SshArgs(login, port, row, "stty raw -echo; cat " + file));
        ssh.waitForFinished(600000);
    }
    f.opensshMBs = kBulk / 1048576.0 / ((t.elapsed() - loginMs) / 1000.0);

    QProcess tty;
    tty.start("sshpass", SshArgs(login, port, row, "stty raw echo; echo G\"\"O; cat > /dev/null"));
    QByteArray out;
    WaitFor([&] { out += tty.readAll(); return out.contains("GO"); }, 20000);
    t.restart();
    for (int i = 0; i < kRounds; ++i) {
        tty.write("k");
        WaitFor([&] { return tty.bytesAvailable() > 0; }, 5000);
        tty.readAll();
    }
    f.opensshRtt = t.nsecsElapsed() / 1000.0 / kRounds;
    tty.kill();
    tty.waitForFinished();
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    if (geteuid() != 0 || !QFile::exists("/usr/sbin/sshd") || !QFile::exists("/usr/bin/sshpass")) {
        std::printf("skipped: needs root, sshd and sshpass\n");
        return 0;
    }
    QTemporaryDir dir;
    const Login login = MakeLogin();
    const QString cfg = WriteSshdConfig(dir);
    const QString file = dir.filePath("bulk");
    Run("sh", {"-c", QString("head -c %1 /dev/urandom > %2 && chmod 644 %2 && chmod 755 %3")
                         .arg(kBulk).arg(file, dir.path())});

    // "zmodem": the ZModem comparison alone.
    const bool zmodemOnly = argc > 1 && std::string(argv[1]) == "zmodem";
    std::printf("SSH-2 over loopback, load %s\n", LoadAverage().c_str());
    std::printf("%-40s %9s %9s %7s   %9s %9s\n", "bulk download 256 MiB / round trip", "norva", "openssh", "ratio",
                "norva", "openssh");
    for (const Row& row : zmodemOnly ? std::span<const Row>() : std::span<const Row>(kRows)) {
        Launcher sshd;
        const int port = sshd.Start(cfg, row);
        if (!port) {
            std::printf("%-40s the sshd launcher did not start\n", row.label);
            continue;
        }
        Figures f;
        MeasureOpenSSH(login, port, row, file, f);
        MeasureOurs(login, port, file, f);
        std::printf("%-40s %6.1f MB/s %6.1f MB/s %6.2fx   %6.1f us %6.1f us\n", row.label, f.oursMBs, f.opensshMBs,
                    f.opensshMBs > 0 ? f.oursMBs / f.opensshMBs : 0.0, f.oursRtt, f.opensshRtt);
    }
    std::printf("goal: throughput >= 1.00x OpenSSH's, round trip <= OpenSSH's\n");

    RunZModem(login, cfg, dir);
    DropLogin(login);
    return 0;
}
