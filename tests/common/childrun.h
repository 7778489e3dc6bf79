// Test support: the current test run again in a child process of the same program, with
// more environment (a locale, a folder): for what a process takes from its environment
// once, at start; or as an unprivileged user, for what root is never refused.
#pragma once

#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace testkit {

struct ChildRun {
    int exitCode = -1;  // -1: it did not end normally within the limit
    QString output;     // stdout and stderr, merged
};

// Runs this program on the current test only, with env added to (or replacing in) this
// process's environment; limitMs is a ceiling for a child that hangs.
// prefix, when given, is a program (and its arguments) that runs this program in turn.
inline ChildRun RunCurrentTestInChild(const std::vector<std::pair<QString, QString>>& env, int limitMs = 120000,
                                      QStringList prefix = {}) {
    const ::testing::TestInfo* t = ::testing::UnitTest::GetInstance()->current_test_info();
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    for (const auto& [k, v] : env) e.insert(k, v);
    QProcess p;
    p.setProcessEnvironment(e);
    p.setProcessChannelMode(QProcess::MergedChannels);
    QStringList args = prefix;
    args << QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath()
         << QStringLiteral("--gtest_filter=%1.%2").arg(QString::fromUtf8(t->test_suite_name()), QString::fromUtf8(t->name()));
    const QString program = args.takeFirst();
    p.start(program, args);
    ChildRun r;
    if (!p.waitForFinished(limitMs)) {
        p.kill();
        p.waitForFinished(5000);
    } else if (p.exitStatus() == QProcess::NormalExit) {
        r.exitCode = p.exitCode();
    }
    r.output = QString::fromLocal8Bit(p.readAll());
    return r;
}

// The current test run again as the user nobody (through util-linux's setpriv), with its
// temporary files under /tmp, for a process started as root. The test passes in the
// child only when the child's run says so.
inline ChildRun RunCurrentTestAsNobody(int limitMs = 120000) {
    return RunCurrentTestInChild({{QStringLiteral("TMPDIR"), QStringLiteral("/tmp")}}, limitMs,
                                 {QStringLiteral("setpriv"), QStringLiteral("--reuid=nobody"),
                                  QStringLiteral("--regid=nogroup"), QStringLiteral("--clear-groups")});
}

}  // namespace testkit
