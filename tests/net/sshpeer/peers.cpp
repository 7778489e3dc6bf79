/*
 * Link drives a TSSHClient over a QTcpSocket: socket reads go to client.Feed, the client's
 * outgoing bytes go through SendRaw to sock.write, and its callbacks fill screen, errors and
 * banners or count prompts and host-key questions. PyPeer runs a Python script with merged output
 * and takes its port from the first whole "PORT n" line. Each wait spins the event loop through
 * WaitFor until its condition holds or the limit passes.
 */
#include "peers.h"

#include <QFile>

#include <openssl/rand.h>
#include <sys/stat.h>
#include <unistd.h>

namespace peers {

Link::Link(const std::string& knownHostsPath) : known(knownHostsPath) {
    using namespace norva;
    client.SetKnownHosts(&known);
    client.SetTermType("vt100");
    client.SetTermSize(80, 24);
    client.SendRaw = [this](const void* d, int n) -> int {
        // With no connection the client gets -1 instead of bytes queued on a dead socket.
        if (sock.state() != QAbstractSocket::ConnectedState) return -1;
        return int(sock.write(static_cast<const char*>(d), n));
    };
    client.OnDataAvailable = [this] {
        // Drains in 2048-byte reads until Receive gives 0 or less, so one notice may append
        // several chunks.
        char buf[2048];
        int n;
        while ((n = client.Receive(buf, sizeof buf)) > 0) screen.append(buf, size_t(n));
    };
    client.OnError = [this](const std::string& m) { errors.push_back(m); };
    client.OnBanner = [this](const std::string& m) { banners.push_back(m); };
    // flush hands queued output to the socket before abort drops it; closed ends any pending wait.
    client.OnCloseRequest = [this] { sock.flush(); sock.abort(); closed = true; client.Stop(); };
    client.PromptCredentials = [this](const std::string&, std::string& u, std::string& p, bool f) {
        ++prompts;
        // With no answer set the request is declined, but it still counts in prompts.
        return answer ? answer(u, p, f) : false;
    };
    client.ConfirmHostKey = [this](const std::string&, int, const std::string&, const std::string&) {
        ++hostKeyQuestions;
        return acceptHostKey;
    };
    QObject::connect(&sock, &QTcpSocket::readyRead, [this] {
        const QByteArray b = sock.readAll();
        client.Feed(b.constData(), int(b.size()));
    });
    QObject::connect(&sock, &QTcpSocket::disconnected, [this] {
        closed = true;
        client.Stop();
    });
}

Link::~Link() {
    // The handlers capture this; disconnecting first keeps abort from running them on a Link being
    // destroyed.
    QObject::disconnect(&sock, nullptr, nullptr, nullptr);
    sock.abort();
}

void Link::Connect(const std::string& host, int port) {
    client.SetServer(host, port);
    sock.connectToHost(QString::fromStdString(host), quint16(port));
    // If no connection is made within 5 s the client never starts, and the waits end by their
    // limits.
    if (sock.waitForConnected(5000)) client.Start();
}

void Link::Type(const std::string& text) {
    // Until the channel exists Send refuses (-1): wait for it as a user waits for the prompt.
    WaitFor([&] { return closed || (client.Session() && client.Session()->MainChannel); });
    client.Send(text.data(), int(text.size()));
}

bool Link::WaitScreen(const std::string& text, int limitMs) {
    // The wait also ends on closed, so the second find decides: closed without the text gives
    // false.
    return WaitFor([&] { return screen.find(text) != std::string::npos || closed; }, limitMs) &&
           screen.find(text) != std::string::npos;
}

bool Link::WaitClosed(int limitMs) {
    return WaitFor([&] { return closed; }, limitMs);
}

PyPeer::PyPeer(const QString& script, const QStringList& args) {
    proc_.setProcessChannelMode(QProcess::MergedChannels);
    QObject::connect(&proc_, &QProcess::readyReadStandardOutput, [this] {
        log_ += proc_.readAll().toStdString();
        const auto at = log_.find("PORT ");
        // Parsing waits for a newline after "PORT " so a line split across reads is not read half;
        // "PORT 4022\n" gives 4022.
        if (port == 0 && at != std::string::npos && log_.find('\n', at) != std::string::npos)
            port = std::stoi(log_.substr(at + 5));
    });
    proc_.start("/usr/bin/python3", QStringList{script} + args);
    // A script that exits first leaves port at 0, which the tests assert against.
    WaitFor([&] { return port != 0 || proc_.state() == QProcess::NotRunning; }, 30000);
}

PyPeer::~PyPeer() {
    QObject::disconnect(&proc_, nullptr, nullptr, nullptr);
    proc_.kill();
    proc_.waitForFinished(3000);
}

std::string PyPeer::Log() {
    log_ += proc_.readAll().toStdString();
    return log_;
}

bool PyPeer::WaitLog(const std::string& text) {
    return WaitFor([&] { return Log().find(text) != std::string::npos; });
}

bool HavePython(const std::string& modules) {
    if (!QFile::exists("/usr/bin/python3")) return false;
    std::string code;
    // "a b" becomes "import a\nimport b\n"; exit code 0 means each import worked.
    for (const auto& m : QString::fromStdString(modules).split(' ', Qt::SkipEmptyParts))
        code += "import " + m.toStdString() + "\n";
    return Run("/usr/bin/python3", {"-c", QString::fromStdString(code)}) == 0;
}

}  // namespace peers
