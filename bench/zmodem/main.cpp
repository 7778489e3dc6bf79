// Benchmark: ZModem download and upload over a loopback telnet link, next to lrzsz's own.
//
// Usage: zmodem_bench [MEGABYTES] [ROUNDS] [down|up] (default 64, 3, both). Prints MB/s for the engine's
// download and upload through TTnCnx and for sz -> rz of lrzsz through the same telnet
// host, each round and the best of all rounds, and the ratios of the best figures; beside
// them the CPU time per MB of the local end (the engine's process; lrzsz's program and its
// telnet relay), which shows whether the local end or the host's side sets the pace.
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <random>

#include <sys/resource.h>
#include <sstream>

#include "common/qtwait.h"
#include "net/telnet/tncnx.h"
#include "net/zmodem/zpmodem.h"

using namespace norva;

namespace {

using testkit::WaitFor;

double CpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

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

// Seconds for the engine to move the file, or a negative value on failure, and the CPU
// seconds the process used meanwhile.
struct EngineRun {
    double download = -1, upload = -1;
    double downloadCpu = 0, uploadCpu = 0;
};

EngineRun RunEngine(const QString& hostDir, const std::string& dl, const std::string& upload, bool down, bool up) {
    EngineRun run;
    Host host;
    int port = host.Start(hostDir);
    if (!port) return run;
    TTnCnx cnx;
    TzpModem* engine = nullptr;
    std::string screen;
    int rzEnds = 0, szEnds = 0;
    cnx.SetAddress("127.0.0.1", std::to_string(port));
    cnx.SetZModemEnabled(true);
    cnx.SetDownloadPath(dl);
    cnx.OnDataAvailable = [&](TTnCnx*, const char* b, int n) { screen.append(b, static_cast<std::size_t>(n)); };
    cnx.OnRZEnd = [&](TTnCnx*) { ++rzEnds; };
    cnx.OnSZEnd = [&](TTnCnx*) { ++szEnds; };
    cnx.SetEngineFactory([&](TTnCnx& owner) -> std::unique_ptr<TZModemEngine> {
        auto e = std::make_unique<TzpModem>(owner);
        engine = e.get();
        e->ChooseFile = [&] { engine->Core().FileChosen(upload); };
        return e;
    });
    cnx.Connect();
    if (!WaitFor([&] { return screen.find("host$ ") != std::string::npos; }, 15000)) return run;

    QElapsedTimer t;
    t.start();
    double cpu = CpuSeconds();
    if (down) {
        cnx.SendStr("sz -q big.bin\r");
        auto ended = [&] {
            return rzEnds > 0 ||
                   (engine && !engine->Core().Active() && engine->Core().Outcome() != TZModemOutcome::Running);
        };
        if (WaitFor(ended, 600000) && engine && engine->LastTransferOk())
            run.download = t.elapsed() / 1000.0;
        run.downloadCpu = CpuSeconds() - cpu;
        WaitFor([&] { return rzEnds > 0; }, 5000);
    }
    if (up) {
        screen.clear();
        t.restart();
        cpu = CpuSeconds();
        cnx.SendStr("rz -q\r");
        if (WaitFor([&] { return szEnds > 0; }, 600000) && engine && engine->LastTransferOk())
            run.upload = t.elapsed() / 1000.0;
        run.uploadCpu = CpuSeconds() - cpu;
    }
    cnx.SendStr("exit\r");
    WaitFor([] { return false; }, 200);
    return run;
}

// Seconds for lrzsz to move the file (negative on failure) and the CPU seconds of the
// local program and its relay.
struct LrzszRun {
    double seconds = -1, cpu = 0;
};

LrzszRun RunLrzsz(const QString& hostDir, const QString& remote, const QString& localDir, const QStringList& local) {
    LrzszRun run;
    Host host;
    int port = host.Start(hostDir);
    if (!port) return run;
    QProcess relay;
    relay.start(NORVA_RELAY, QStringList{QString::number(port), remote, localDir} + local);
    if (!relay.waitForFinished(600000) || relay.exitCode() != 0) return run;
    const QList<QByteArray> figures = relay.readAllStandardOutput().trimmed().split(' ');
    run.seconds = figures.value(0).toDouble();
    run.cpu = figures.value(1).toDouble();
    return run;
}

std::string LoadAverage() {
    std::ifstream f("/proc/loadavg");
    std::string a, b, c;
    f >> a >> b >> c;
    return a + " " + b + " " + c;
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
    int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
    std::string only = argc > 3 ? argv[3] : "";  // "down" or "up": that direction alone
    bool down = only != "up", up = only != "down";
    std::size_t size = static_cast<std::size_t>(mb) << 20;
    QTemporaryDir local;
    std::string data(size, '\0');
    {
        std::mt19937_64 rng(42);
        for (std::size_t i = 0; i + 8 <= size; i += 8) {
            std::uint64_t v = rng();
            std::memcpy(&data[i], &v, 8);
        }
        std::ofstream(local.path().toStdString() + "/up.bin", std::ios::binary) << data;
    }
    std::string upload = local.path().toStdString() + "/up.bin";
    auto rate = [&](double s, bool ok) { return ok && s > 0 ? mb / s : 0.0; };

    // The engine and lrzsz take turns, so both meet the same load; the best of each counts.
    std::printf("ZModem over a loopback telnet link, %d MB random, %d rounds, load %s\n", mb, rounds,
                LoadAverage().c_str());
    double d = 0, u = 0, bd = 0, bu = 0;
    double cpuD = 0, cpuU = 0, cpuBd = 0, cpuBu = 0;  // CPU ms per MB, summed over the rounds
    auto perMb = [&](double cpu) { return cpu * 1000.0 / mb; };
    for (int r = 0; r < rounds; ++r) {
        QTemporaryDir hostA, hostB, hostC, dl, dlBase;
        for (const QTemporaryDir* dir : {&hostA, &hostB})
            std::ofstream(dir->path().toStdString() + "/big.bin", std::ios::binary) << data;
        EngineRun e = RunEngine(hostA.path(), dl.path().toStdString() + "/", upload, down, up);
        bool okDown = FileSize(dl.path().toStdString() + "/big.bin") == static_cast<std::int64_t>(size);
        bool okUp = FileSize(hostA.path().toStdString() + "/up.bin") == static_cast<std::int64_t>(size);
        LrzszRun szDown, szUp;
        if (down) szDown = RunLrzsz(hostB.path(), "sz -q big.bin", dlBase.path(), {"/usr/bin/rz", "-q"});
        if (up) szUp = RunLrzsz(hostC.path(), "rz -q", local.path(), {"/usr/bin/sz", "-q", "up.bin"});
        bool okBaseDown = FileSize(dlBase.path().toStdString() + "/big.bin") == static_cast<std::int64_t>(size);
        bool okBaseUp = FileSize(hostC.path().toStdString() + "/up.bin") == static_cast<std::int64_t>(size);
        double rd = rate(e.download, okDown), ru = rate(e.upload, okUp);
        double rbd = rate(szDown.seconds, okBaseDown), rbu = rate(szUp.seconds, okBaseUp);
        std::printf("  round %d: engine down %6.2f up %6.2f, lrzsz down %6.2f up %6.2f MB/s%s, load %s\n", r + 1, rd,
                    ru, rbd, rbu, (!down || (okDown && okBaseDown)) && (!up || (okUp && okBaseUp)) ? "" : " (a run failed)",
                    LoadAverage().c_str());
        std::printf("           CPU ms per MB at the local end: engine down %5.1f up %5.1f, lrzsz down %5.1f up %5.1f\n",
                    perMb(e.downloadCpu), perMb(e.uploadCpu), perMb(szDown.cpu), perMb(szUp.cpu));
        cpuD += perMb(e.downloadCpu);
        cpuU += perMb(e.uploadCpu);
        cpuBd += perMb(szDown.cpu);
        cpuBu += perMb(szUp.cpu);
        d = std::max(d, rd);
        u = std::max(u, ru);
        bd = std::max(bd, rbd);
        bu = std::max(bu, rbu);
    }
    std::printf("Best of %d:\n", rounds);
    std::printf("  engine download   %8.2f MB/s\n", d);
    std::printf("  engine upload     %8.2f MB/s\n", u);
    std::printf("  lrzsz sz -> rz    %8.2f MB/s (host to client)\n", bd);
    std::printf("  lrzsz sz -> rz    %8.2f MB/s (client to host)\n", bu);
    std::printf("  download / rz     %8.2f   (goal >= 1.20)\n", bd > 0 ? d / bd : 0.0);
    std::printf("  upload / sz       %8.2f   (goal >= 1.00)\n", bu > 0 ? u / bu : 0.0);
    std::printf("CPU ms per MB at the local end, mean of %d rounds (less is cheaper):\n", rounds);
    std::printf("  download: engine %6.1f, rz and its relay %6.1f\n", cpuD / rounds, cpuBd / rounds);
    std::printf("  upload:   engine %6.1f, sz and its relay %6.1f\n", cpuU / rounds, cpuBu / rounds);
    return 0;
}
