// Clipboard stand-in tests: xclip as another X program, run while the event loop serves
// the selection requests.
#pragma once

#include <string>

#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QStringList>

#include "common/qtwait.h"

extern bool g_haveX;

inline bool HaveXclip() { return g_haveX && QFile::exists(QStringLiteral("/usr/bin/xclip")); }

// xclip's output for the arguments, with stdin when given.
inline std::string Xclip(const QStringList& args, const std::string& input = {}) {
    QProcess p;
    p.start(QStringLiteral("/usr/bin/xclip"), args);
    if (!p.waitForStarted(5000)) return "<not started>";
    if (!input.empty()) p.write(input.data(), static_cast<qint64>(input.size()));
    p.closeWriteChannel();
    testkit::WaitFor([&] { return p.state() == QProcess::NotRunning; }, 10000);
    return p.readAllStandardOutput().toStdString();
}
