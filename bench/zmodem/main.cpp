// Benchmark: ZModem download and upload over a loopback telnet link, next to lrzsz's own.
//
// Usage: zmodem_bench [MEGABYTES] (default 64). Prints MB/s for the engine's download and
// upload through TTnCnx, for sz -> rz of lrzsz through the same telnet host, and the ratios.
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>

#include "common/qtwait.h"
#include "net/telnet/tncnx.h"
#include "net/zmodem/zpmodem.h"

using namespace norva;

namespace {

using testkit::WaitFor;

std::int64_t FileSize(const std::string& path) { return QFile(QString::fromStdString(path)).size(); }

struct Host {
    QProcess proc;
    ~Host() {
        if (proc.state() != QProcess::NotRunning) {
            proc.kill();
            proc.waitForFinished(3000);
        }
    }
    int Start(const QString& folder) {
        proc.start("/usr/bin/python3", {NORVA_PEERS_DIR "/telnet_host.py", "--once", "--folder", folder, "--prompt",
                                         "host$ ", "--interactive"});
        if (!proc.waitForStarted(5000) || !proc.waitForReadyRead(5000)) return 0;
        return proc.readLine().trimmed().toInt();
    }
};

// Seconds for the engine to move the file, or a negative value on failure.
struct EngineRun {
    double download = -1, upload = -1;
};

EngineRun RunEngine(const QString& hostDir, const std::string& dl, const std::string& upload) {
    EngineRun run;
    Host host;
    int port = host.Start(hostDir);
    if (!port) return run;
    TTnCnx cnx;
    TzpModem* engine = nullptr;
    std::string screen;
    int rzEnds = 0, szEnds = 0;
    cnx.Host = "127.0.0.1";
    cnx.Port = std::to_string(port);
    cnx.ZModemEnabled = true;
    cnx.DownloadPath = dl;
    cnx.OnDataAvailable = [&](TTnCnx*, const char* b, int n) { screen.append(b, static_cast<std::size_t>(n)); };
    cnx.OnRZEnd = [&](TTnCnx*) { ++rzEnds; };
    cnx.OnSZEnd = [&](TTnCnx*) { ++szEnds; };
    cnx.EngineFactory = [&](TTnCnx& owner) -> std::unique_ptr<TZModemEngine> {
        auto e = std::make_unique<TzpModem>(owner);
        engine = e.get();
        e->ChooseFile = [&] { engine->Core.FileChosen(upload); };
        return e;
    };
    cnx.Connect();
    if (!WaitFor([&] { return screen.find("host$ ") != std::string::npos; }, 15000)) return run;

    QElapsedTimer t;
    t.start();
    cnx.SendStr("sz -q big.bin\r");
    if (WaitFor([&] { return rzEnds > 0 || (engine && !engine->Core.Active() && engine->Core.Outcome != TZModemOutcome::Running); }, 600000) &&
        engine && engine->LastTransferOk())
        run.download = t.elapsed() / 1000.0;
    WaitFor([&] { return rzEnds > 0; }, 5000);

    screen.clear();
    t.restart();
    cnx.SendStr("rz -q\r");
    if (WaitFor([&] { return szEnds > 0; }, 600000) && engine->LastTransferOk()) run.upload = t.elapsed() / 1000.0;
    cnx.SendStr("exit\r");
    WaitFor([] { return false; }, 200);
    return run;
}

double RunLrzsz(const QString& hostDir, const QString& remote, const QString& localDir, const QStringList& local) {
    Host host;
    int port = host.Start(hostDir);
    if (!port) return -1;
    QProcess relay;
    relay.start("/usr/bin/python3",
                QStringList{QString(NORVA_BENCH_DIR) + "/telnet_relay.py", QString::number(port), remote, localDir} + local);
    if (!relay.waitForFinished(600000) || relay.exitCode() != 0) return -1;
    return relay.readAllStandardOutput().trimmed().toDouble();
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    for (const char* p : {"/usr/sbin/telnetd", "/usr/bin/sz", "/usr/bin/rz", "/usr/bin/python3"})
        if (!QFile::exists(p)) {
            std::printf("zmodem bench: %s is not installed, nothing measured\n", p);
            return 0;
        }
    int mb = argc > 1 ? std::atoi(argv[1]) : 64;
    std::size_t size = static_cast<std::size_t>(mb) << 20;
    QTemporaryDir hostA, hostB, hostC, local, dl, dlBase;
    {
        std::mt19937_64 rng(42);
        std::string data(size, '\0');
        for (std::size_t i = 0; i + 8 <= size; i += 8) {
            std::uint64_t v = rng();
            std::memcpy(&data[i], &v, 8);
        }
        for (const QTemporaryDir* d : {&hostA, &hostB, &local})
            std::ofstream(d->path().toStdString() + (d == &local ? "/up.bin" : "/big.bin"), std::ios::binary) << data;
    }
    std::string upload = local.path().toStdString() + "/up.bin";

    EngineRun e = RunEngine(hostA.path(), dl.path().toStdString() + "/", upload);
    bool okDown = FileSize(dl.path().toStdString() + "/big.bin") == static_cast<std::int64_t>(size);
    bool okUp = FileSize(hostA.path().toStdString() + "/up.bin") == static_cast<std::int64_t>(size);
    double szDown = RunLrzsz(hostB.path(), "sz -q big.bin", dlBase.path(), {"/usr/bin/rz", "-q"});
    double szUp = RunLrzsz(hostC.path(), "rz -q", local.path(), {"/usr/bin/sz", "-q", "up.bin"});
    bool okBaseDown = FileSize(dlBase.path().toStdString() + "/big.bin") == static_cast<std::int64_t>(size);
    bool okBaseUp = FileSize(hostC.path().toStdString() + "/up.bin") == static_cast<std::int64_t>(size);

    auto rate = [&](double s, bool ok) { return ok && s > 0 ? mb / s : 0.0; };
    double d = rate(e.download, okDown), u = rate(e.upload, okUp);
    double bd = rate(szDown, okBaseDown), bu = rate(szUp, okBaseUp);
    std::printf("ZModem over a loopback telnet link, %d MB random\n", mb);
    std::printf("  engine download   %8.2f MB/s%s\n", d, okDown ? "" : "  (failed)");
    std::printf("  engine upload     %8.2f MB/s%s\n", u, okUp ? "" : "  (failed)");
    std::printf("  lrzsz sz -> rz    %8.2f MB/s (host to client)%s\n", bd, okBaseDown ? "" : "  (failed)");
    std::printf("  lrzsz sz -> rz    %8.2f MB/s (client to host)%s\n", bu, okBaseUp ? "" : "  (failed)");
    std::printf("  download / rz     %8.2f   (goal >= 1.00)\n", bd > 0 ? d / bd : 0.0);
    std::printf("  upload / sz       %8.2f   (goal >= 0.80)\n", bu > 0 ? u / bu : 0.0);
    return 0;
}
