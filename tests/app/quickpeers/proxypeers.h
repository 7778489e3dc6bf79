// Test support: the proxy programs (microsocks, danted, tinyproxy) on loopback, each on a
// port it bound itself, read back from /proc as the port its process listens on.
#pragma once

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "common/qtwait.h"

#include <unistd.h>

namespace proxypeers {

// The loopback TCP port process pid listens on, 0 while it has none.
inline int ListeningPort(qint64 pid) {
    std::set<std::string> inodes;
    const QDir fds(QStringLiteral("/proc/%1/fd").arg(pid));
    for (const QString& fd : fds.entryList(QDir::NoDotAndDotDot | QDir::System | QDir::Files)) {
        const QString link = QFile::symLinkTarget(fds.filePath(fd));
        if (link.contains(QLatin1String("socket:[")))
            inodes.insert(link.section(u'[', 1).chopped(1).toStdString());
    }
    std::ifstream tcp("/proc/net/tcp");
    std::string line;
    std::getline(tcp, line);  // the heading
    while (std::getline(tcp, line)) {
        std::istringstream in(line);
        std::string slot, local, remote, state, queues, timer, retr, uid, timeout, inode;
        in >> slot >> local >> remote >> state >> queues >> timer >> retr >> uid >> timeout >> inode;
        if (state == "0A" && inodes.count(inode))  // LISTEN
            return std::stoi(local.substr(local.find(':') + 1), nullptr, 16);
    }
    return 0;
}

inline bool Installed(const char* path) { return access(path, X_OK) == 0; }

// A proxy program, stopped when the object goes.
class Proxy {
public:
    ~Proxy() { Stop(); }
    int Port() const { return port_; }
    QString Output() { return QString::fromLocal8Bit(proc_.readAll()); }

    // Runs program until it listens; false when it ended first (for instance when the
    // port it was told to bind is taken).
    bool Start(const QString& program, const QStringList& args) {
        Stop();
        proc_.setProcessChannelMode(QProcess::MergedChannels);
        proc_.start(program, args);
        if (!proc_.waitForStarted(5000)) return false;
        testkit::WaitFor([&] {
            port_ = ListeningPort(proc_.processId());
            return port_ != 0 || proc_.state() != QProcess::Running;
        }, 10000);
        return port_ != 0 && proc_.state() == QProcess::Running;
    }

    // microsocks binds port 0 itself.
    bool StartMicrosocks(const QString& user, const QString& password) {
        QStringList args{"-i", "127.0.0.1", "-p", "0"};
        if (!user.isEmpty()) args << "-u" << user << "-P" << password;
        return Start(QStringLiteral("/usr/bin/microsocks"), args);
    }

    // danted and tinyproxy refuse port 0: they get a port from the dynamic range, and
    // another one when they could not bind it.
    bool StartDanted() {
        return Retried([&](int port) {
            std::string text = "logoutput: stderr\ninternal: 127.0.0.1 port = " + std::to_string(port) +
                               "\nexternal: 127.0.0.1\nclientmethod: none\nsocksmethod: none\n";
            if (geteuid() == 0) text += "user.privileged: root\nuser.unprivileged: nobody\n";
            text += "client pass { from: 127.0.0.0/8 to: 0.0.0.0/0 }\n"
                    "socks pass { from: 127.0.0.0/8 to: 0.0.0.0/0 protocol: tcp }\n";
            Write("danted.conf", text);
            return Start(QStringLiteral("/usr/sbin/danted"),
                         {"-f", dir_.filePath("danted.conf"), "-p", dir_.filePath("danted.pid")});
        });
    }
    bool StartTinyproxy() {
        return Retried([&](int port) {
            Write("tinyproxy.conf", "Port " + std::to_string(port) +
                                        "\nListen 127.0.0.1\nTimeout 30\nMaxClients 20\nAllow 127.0.0.1\n"
                                        "LogLevel Critical\n");
            return Start(QStringLiteral("/usr/bin/tinyproxy"), {"-d", "-c", dir_.filePath("tinyproxy.conf")});
        });
    }

    void Stop() {
        if (proc_.state() == QProcess::NotRunning) return;
        proc_.terminate();
        if (!proc_.waitForFinished(3000)) {
            proc_.kill();
            proc_.waitForFinished(3000);
        }
    }

private:
    template <class F> bool Retried(F start) {
        for (int i = 0; i < 8; ++i)
            if (start(int(QRandomGenerator::global()->bounded(32768, 60999)))) return true;
        return false;
    }
    void Write(const char* name, const std::string& text) {
        QFile f(dir_.filePath(QString::fromLatin1(name)));
        if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) f.write(text.data(), qint64(text.size()));
    }

    QTemporaryDir dir_;
    QProcess proc_;
    int port_ = 0;
};

}  // namespace proxypeers
