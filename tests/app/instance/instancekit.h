// Test support: norva processes on a private program folder and socket folder, the
// scripted board they connect to, and the running copy's socket.
#pragma once

#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "common/paneltest.h"
#include "common/qtwait.h"
#include "platform/singleinstance/singleinstance.h"

namespace instancekit {

inline QString NorvaExe() { return QStringLiteral(NORVA_BIN_DIR "/norva"); }

class InstanceTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!QFileInfo(NorvaExe()).isExecutable()) GTEST_SKIP() << "the norva program is not built";
        ASSERT_TRUE(home.isValid() && runtime.isValid());
        chmod(QFile::encodeName(runtime.path()).constData(), 0700);
        savedHome = qgetenv("NORVA_HOME");
        savedRuntime = qgetenv("XDG_RUNTIME_DIR");
        qputenv("NORVA_HOME", QFile::encodeName(home.path()));
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
        env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        // The programs' exit codes are what these tests read.
        env.insert("ASAN_OPTIONS", "detect_leaks=0");
        WriteIni(true);
    }
    void TearDown() override {
        for (auto& p : procs) {
            if (p->state() != QProcess::NotRunning) {
                p->kill();
                p->waitForFinished(5000);
            }
        }
        qputenv("NORVA_HOME", savedHome);
        qputenv("XDG_RUNTIME_DIR", savedRuntime);
    }

    void WriteIni(bool singleInstance) {
        QFile f(home.filePath("norva.ini"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(QByteArray("[Application]\r\nSingleInstance=") + (singleInstance ? "1" : "0") + "\r\n");
    }

    QString SocketName() const { return norva::TSingleInstance::ServerName(home.path(), "norva"); }

    QProcess* Start(const QStringList& args, const QProcessEnvironment& e) {
        procs.push_back(std::make_unique<QProcess>());
        QProcess* p = procs.back().get();
        p->setProcessEnvironment(e);
        p->start(NorvaExe(), args);
        p->waitForStarted(10000);
        return p;
    }
    QProcess* Start(const QStringList& args = {}) { return Start(args, env); }

    // A running copy answers on the socket, as quickly as a second start asks it to (a copy
    // still busy with its first show would be taken for a hung one).
    bool Listening(int limitMs = 30000) {
        norva::TSingleInstance asker(home.path(), nullptr, "norva");
        return testkit::WaitFor([&] { return asker.Ask("QUERY", {}, 100).has_value(); }, limitMs);
    }
    // Serves the event loop until the process ends; its exit code, or -1 when it still runs.
    static int Finish(QProcess* p, int limitMs = 30000) {
        testkit::WaitFor([&] {
            p->waitForFinished(10);
            return p->state() == QProcess::NotRunning;
        }, limitMs);
        if (p->state() != QProcess::NotRunning) return -1;
        return p->exitStatus() == QProcess::NormalExit ? p->exitCode() : -2;
    }
    // Whether the process still runs after serving the loop for ms.
    static bool StillRunning(QProcess* p, int ms) {
        testkit::WaitFor([&] {
            p->waitForFinished(10);
            return p->state() == QProcess::NotRunning;
        }, ms);
        return p->state() != QProcess::NotRunning;
    }

    static int Connects(paneltest::FakeBoard& board) {
        int n = 0;
        for (const auto& e : board.Events())
            if (e.what == "CONNECT") ++n;
        return n;
    }
    static bool WaitConnects(paneltest::FakeBoard& board, int n, int limitMs = 30000) {
        return board.WaitFor([&] { return Connects(board) >= n; }, limitMs);
    }

    QTemporaryDir home, runtime;
    QProcessEnvironment env;
    std::vector<std::unique_ptr<QProcess>> procs;
    QByteArray savedHome, savedRuntime;
};

}  // namespace instancekit
