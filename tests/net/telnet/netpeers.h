// Test support: waiting on the event loop, loopback hosts and peer programs started on
// ports they bound themselves (common/ports.h).
#pragma once

#include "common/ports.h"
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

using testkit::WaitFor;

using testkit::ClosedPort;

inline bool HaveProgram(const char* path) { return QFile::exists(path); }

// A peer program, stopped when the object goes.
class Peer {
public:
    ~Peer() { Stop(); }
    // Starts the program with args(port) on a port it bound itself (retried on another
    // when the port was taken); the port, 0 when it did not start (Output() says why).
    uint16_t Start(const QString& program, const std::function<QStringList(uint16_t port)>& args) {
        proc_.setProcessChannelMode(QProcess::MergedChannels);
        port_ = testkit::StartOnOwnPort(proc_, program, args, &error_);
        return port_;
    }
    uint16_t Port() const { return port_; }
    void Stop() {
        if (proc_.state() == QProcess::NotRunning) return;
        proc_.terminate();
        if (!proc_.waitForFinished(3000)) {
            proc_.kill();
            proc_.waitForFinished(3000);
        }
    }
    QString Output() { return QString::fromStdString(error_) + QString::fromLocal8Bit(proc_.readAll()); }
    QProcess& Process() { return proc_; }

private:
    QProcess proc_;
    uint16_t port_ = 0;
    std::string error_;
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
