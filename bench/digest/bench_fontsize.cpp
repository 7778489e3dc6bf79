// The viewer's memory with the font size its settings file names: the real zendrix started
// on a folder whose zendrix.ini names 16, 72 (the largest the font dialog offers) and 3000
// points, its resident peak read from /proc once it has settled. Goal: 3000 costs no more
// than 72 (the stored size is kept to the dialog's range; 3000 once took it past 1.5 GB).
//
// Run in a Release build: bench_fontsize (offscreen unless QT_QPA_PLATFORM says otherwise).
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <cstdio>
#include <fstream>
#include <string>

namespace {

long Status(qint64 pid, const char* key) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind(key, 0) == 0) return std::stol(line.substr(std::string(key).size()));
    return 0;
}

// zendrix on a fresh folder with the font size; its peak once it held still for a second.
long PeakWith(const QString& zendrix, int points, long* rss) {
    QTemporaryDir home;
    QDir(home.path()).mkdir("archive");
    QFile ini(home.filePath("zendrix.ini"));
    ini.open(QIODevice::WriteOnly);
    ini.write("[TextView]\r\nFont=AR PL UMing TW," + QByteArray::number(points) + ",0000,clWhite\r\n");
    ini.close();
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("NORVA_HOME", home.path());
    if (!env.contains("QT_QPA_PLATFORM")) env.insert("QT_QPA_PLATFORM", "offscreen");
    p.setProcessEnvironment(env);
    p.start(zendrix, {});
    if (!p.waitForStarted(10000)) return -1;
    QElapsedTimer total, still;
    total.start();
    still.start();
    long peak = 0;
    while (total.elapsed() < 30000 && still.elapsed() < 1500 && p.state() == QProcess::Running) {
        QThread::msleep(50);
        const long now = Status(p.processId(), "VmHWM:");
        if (now != peak) {
            peak = now;
            still.restart();
        }
        *rss = Status(p.processId(), "VmRSS:");
    }
    p.kill();
    p.waitForFinished(5000);
    return peak;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QString zendrix = QCoreApplication::applicationDirPath() + "/zendrix";
    long peaks[3] = {};
    const int sizes[3] = {16, 72, 3000};
    for (int i = 0; i < 3; ++i) {
        long rss = 0;
        peaks[i] = PeakWith(zendrix, sizes[i], &rss);
        std::printf("zendrix, Font size %4d: VmHWM %7ld kB  VmRSS %7ld kB\n", sizes[i], peaks[i], rss);
    }
    std::printf("size 3000 against 72: %+ld kB (goal <= 2048 kB)\n", peaks[2] - peaks[1]);
    return peaks[0] > 0 && peaks[2] - peaks[1] <= 2048 ? 0 : 1;
}
