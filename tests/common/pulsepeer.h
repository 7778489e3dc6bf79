// Test support: a private PulseAudio server whose default sink is a null sink "rec", on
// a socket in a temporary folder, and a recorder of that sink's monitor.
#pragma once

#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

namespace testkit {

class PulsePeer {
public:
    PulsePeer() {
        if (access("/usr/bin/pulseaudio", X_OK) != 0 || access("/usr/bin/parec", X_OK) != 0) return;
        const QString d = dir_.path();
        socket_ = d + "/native";
        QFile script(d + "/default.pa");
        if (!script.open(QIODevice::WriteOnly)) return;
        script.write("load-module module-null-sink sink_name=rec\n"
                     "load-module module-native-protocol-unix auth-anonymous=1 socket=" +
                     socket_.toUtf8() + "\nset-default-sink rec\n");
        script.close();
        QStringList env = QProcess::systemEnvironment();
        env << "HOME=" + d << "XDG_RUNTIME_DIR=" + d << "PULSE_RUNTIME_PATH=" + d;
        server_.setEnvironment(env);
        server_.setProcessChannelMode(QProcess::MergedChannels);
        server_.setStandardOutputFile(d + "/log");
        server_.start("/usr/bin/pulseaudio",
                      {"-n", "-F", d + "/default.pa", "--exit-idle-time=-1", "--daemonize=no",
                       "--use-pid-file=no", "--disallow-exit", "--log-target=stderr"});
        if (!server_.waitForStarted(5000)) return;
        for (int i = 0; i < 100 && !QFile::exists(socket_); ++i) QThread::msleep(50);
        if (!QFile::exists(socket_)) return;
        setenv("PULSE_SERVER", ("unix:" + socket_).toUtf8().constData(), 1);
        ok_ = true;
    }
    ~PulsePeer() {
        StopRecording();
        if (server_.state() != QProcess::NotRunning) {
            server_.terminate();
            if (!server_.waitForFinished(3000)) server_.kill();
            server_.waitForFinished(1000);
        }
    }
    bool Ok() const { return ok_; }

    // Records the sink's monitor as raw s16le mono 22050 Hz into a file; true once the
    // recorder delivers samples.
    bool StartRecording() {
        rec_.setProgram("/usr/bin/parec");
        rec_.setArguments({"--server=unix:" + socket_, "-d", "rec.monitor", "--raw", "--format=s16le",
                           "--channels=1", "--rate=22050", "--latency-msec=10"});
        rec_.setStandardOutputFile(dir_.path() + "/rec.raw");
        QFile::remove(dir_.path() + "/rec.raw");
        started_.start();
        rec_.start();
        if (!rec_.waitForStarted(3000)) return false;
        return WaitRecorded(1);
    }
    // Waits until the recording holds the sink's sound up to `ms` past now: the sink's
    // monitor keeps real time from the moment the recorder connected, so that many samples
    // since the recorder started are at least the sound up to then, however late the
    // recorder writes them. False after a generous guard.
    bool RecordPast(qint64 ms) { return WaitRecorded((started_.elapsed() + ms) * 22050 / 1000 * 2); }
    // Stops the recorder; the samples it took.
    QByteArray StopRecording() {
        if (rec_.state() == QProcess::NotRunning) return {};
        rec_.terminate();
        if (!rec_.waitForFinished(3000)) rec_.kill();
        rec_.waitForFinished(1000);
        QFile f(dir_.path() + "/rec.raw");
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

private:
    bool WaitRecorded(qint64 bytes) {
        QElapsedTimer guard;
        guard.start();
        while (QFileInfo(dir_.path() + "/rec.raw").size() < bytes) {
            if (guard.elapsed() > 30000 || rec_.state() == QProcess::NotRunning) return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            QThread::msleep(10);
        }
        return true;
    }

    QTemporaryDir dir_;
    QElapsedTimer started_;
    QString socket_;
    QProcess server_, rec_;
    bool ok_ = false;
};

// The number of samples louder than `level` (of 32767).
inline int LoudSamples(const QByteArray& raw, int level) {
    int n = 0;
    for (qsizetype i = 0; i + 1 < raw.size(); i += 2) {
        const int s = static_cast<int16_t>(static_cast<uint8_t>(raw[i]) | (static_cast<uint8_t>(raw[i + 1]) << 8));
        if (std::abs(s) > level) ++n;
    }
    return n;
}

// The body of main for test programs whose sounds go to the private server: it starts
// before the application, since the sound layer reads PULSE_SERVER once.
inline int RunWidgetTestsWithPulse(int argc, char** argv, PulsePeer*& peer) {
    PulsePeer pulse;
    peer = &pulse;
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

}  // namespace testkit
