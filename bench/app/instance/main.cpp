// Benchmark: a second start of norva until it ends, having handed over to the running copy
// (median of 20), beside a bare Qt program that starts, asks the running copy one question
// over the same socket and ends (median of 20).
//
// Run in a Release build: bench_instance [path of norva]   (default: norva beside it)
// The running copy works in a fresh temporary folder (NORVA_HOME) on the offscreen platform.
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLocalSocket>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/singleinstance/singleinstance.h"

namespace {

constexpr int kRuns = 20;

// The bare program: one question, one answer.
int BareClient(int argc, char** argv) {
    QApplication app(argc, argv);
    QLocalSocket s;
    s.connectToServer(QString::fromLocal8Bit(argv[2]));
    if (!s.waitForConnected(2000)) return 2;
    s.write("QUERY 0\n");
    s.flush();
    while (s.bytesAvailable() < 6 && s.waitForReadyRead(2000)) {
    }
    return s.bytesAvailable() >= 6 ? 0 : 3;
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

// Milliseconds from start to exit of a program, kRuns times; empty when one failed.
std::vector<double> Time(const QString& program, const QStringList& args, const QProcessEnvironment& env) {
    std::vector<double> ms;
    for (int i = 0; i < kRuns; ++i) {
        QProcess p;
        p.setProcessEnvironment(env);
        QElapsedTimer t;
        t.start();
        p.start(program, args);
        if (!p.waitForFinished(30000) || p.exitCode() != 0) {
            std::fprintf(stderr, "%s failed (%d): %s\n", qPrintable(program), p.exitCode(),
                         p.readAllStandardError().constData());
            return {};
        }
        ms.push_back(t.nsecsElapsed() / 1e6);
    }
    return ms;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 3 && std::strcmp(argv[1], "--bare") == 0) return BareClient(argc, argv);
    QCoreApplication app(argc, argv);
    const QString norva = argc >= 2 ? QString::fromLocal8Bit(argv[1]) : QCoreApplication::applicationDirPath() + "/norva";
    QTemporaryDir home, runtime;
    QFile::setPermissions(runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("NORVA_HOME", home.path());
    env.insert("XDG_RUNTIME_DIR", runtime.path());
    env.insert("QT_QPA_PLATFORM", "offscreen");

    QProcess running;
    running.setProcessEnvironment(env);
    running.start(norva, {});
    const QString socket = norva::TSingleInstance::ServerName(home.path(), "norva");
    bool up = false;
    for (int i = 0; i < 300 && !up; ++i) {
        QLocalSocket s;
        s.connectToServer(socket);
        up = s.waitForConnected(50);
        if (!up) QThread::msleep(50);
    }
    if (!up) {
        std::fprintf(stderr, "the running norva did not listen\n");
        return 1;
    }
    QThread::msleep(500);  // its first show is over

    const std::vector<double> second = Time(norva, {}, env);
    const std::vector<double> bare = Time(QCoreApplication::applicationFilePath(), {"--bare", socket}, env);
    running.kill();
    running.waitForFinished(5000);
    if (second.empty() || bare.empty()) return 1;
    const double s = Median(second), b = Median(bare);
    std::printf("second start to exit (median of %d): %.1f ms\n", kRuns, s);
    std::printf("bare Qt program, one socket round trip (median of %d): %.1f ms\n", kRuns, b);
    std::printf("ratio: %.2f (goal <= 2, and under 300 ms)\n", s / b);
    return 0;
}
