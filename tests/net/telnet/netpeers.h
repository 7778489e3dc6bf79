// Test support: waiting on the event loop, loopback hosts and peer programs started on free ports.
#pragma once

#include "common/qtwait.h"

#include <QFile>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace peers {

// Serves the event loop until done() holds or ms pass (a ceiling, not a measure).
inline bool WaitFor(const std::function<bool()>& done, int ms = 10000) { return testkit::WaitFor(done, ms); }

using testkit::FreePort;

inline bool Listening(uint16_t port) {
    QTcpSocket s;
    s.connectToHost(QHostAddress::LocalHost, port);
    bool ok = s.waitForConnected(200);
    s.abort();
    return ok;
}

inline bool HaveProgram(const char* path) { return QFile::exists(path); }

// A peer program, stopped when the object goes.
class Peer {
public:
    ~Peer() { Stop(); }
    bool Start(const QString& program, const QStringList& args, uint16_t port) {
        proc_.setProcessChannelMode(QProcess::MergedChannels);
        proc_.start(program, args);
        if (!proc_.waitForStarted(5000)) return false;
        return WaitFor([&] { return proc_.state() != QProcess::Running || Listening(port); }, 10000) &&
               proc_.state() == QProcess::Running;
    }
    void Stop() {
        if (proc_.state() == QProcess::NotRunning) return;
        proc_.terminate();
        if (!proc_.waitForFinished(3000)) {
            proc_.kill();
            proc_.waitForFinished(3000);
        }
    }
    QString Output() { return QString::fromLocal8Bit(proc_.readAll()); }
    QProcess& Process() { return proc_; }

private:
    QProcess proc_;
};

// A scripted host on a loopback port: sends a greeting to each new client and keeps
// what the client sent.
class LoopHost {
public:
    std::string Greeting;
    std::string Received;
    QTcpSocket* Client = nullptr;
    int Accepted = 0;

    bool Listen() {
        QObject::connect(&server_, &QTcpServer::newConnection, [this] {
            while (QTcpSocket* c = server_.nextPendingConnection()) {
                Client = c;
                ++Accepted;
                Received.clear();
                QObject::connect(c, &QTcpSocket::readyRead, [this, c] {
                    Received += c->readAll().toStdString();
                });
                if (!Greeting.empty()) c->write(Greeting.data(), Greeting.size());
            }
        });
        return server_.listen(QHostAddress::LocalHost, 0);
    }
    uint16_t Port() const { return server_.serverPort(); }
    void Write(const std::string& s) {
        if (Client) Client->write(s.data(), s.size());
    }
    void Drop() {
        if (Client) Client->disconnectFromHost();
    }

private:
    QTcpServer server_;
};

inline std::string Bytes(std::initializer_list<int> v) {
    std::string s;
    for (int b : v) s += char(b);
    return s;
}

}  // namespace peers
