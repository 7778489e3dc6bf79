#include "peers.h"

#include <QFile>

#include <openssl/rand.h>
#include <sys/stat.h>
#include <unistd.h>

namespace peers {

int Run(const QString& program, const QStringList& args, QByteArray* out, const QByteArray& input) {
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    if (!p.waitForStarted(10000)) return -1;
    if (!input.isEmpty()) p.write(input);
    p.closeWriteChannel();
    p.waitForFinished(60000);
    if (out) *out = p.readAll();
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

namespace {
TestUser g_user;
bool g_tried = false;
}

TestUser& TestUser::Get() {
    if (g_tried) return g_user;
    g_tried = true;
    if (geteuid() != 0) return g_user;
    const std::string name = "norvassh";
    Run("userdel", {"-r", QString::fromStdString(name)});  // a leftover of a killed run
    if (Run("useradd", {"-m", "-s", "/bin/sh", QString::fromStdString(name)}) != 0) return g_user;
    unsigned char raw[12];
    RAND_bytes(raw, sizeof raw);
    std::string pw = "Pw";
    for (unsigned char c : raw) pw += "abcdefghijkmnpqrstuvwxyz23456789"[c % 32];
    if (Run("chpasswd", {}, nullptr, QByteArray::fromStdString(name + ":" + pw + "\n")) != 0) {
        Remove();
        return g_user;
    }
    g_user.name = name;
    g_user.password = pw;
    return g_user;
}

void TestUser::Remove() {
    if (!g_user.name.empty() || g_tried) Run("userdel", {"-r", "norvassh"});
    g_user = {};
}

Sshd::Sshd(const std::string& extraConfig) {
    if (!QFile::exists("/usr/sbin/sshd")) {
        error_ = "/usr/sbin/sshd is not installed";
        return;
    }
    const QString key = dir_.filePath("host_dsa");
    if (Run("ssh-keygen", {"-q", "-t", "dsa", "-N", "", "-f", key}) != 0) {
        error_ = "ssh-keygen -t dsa failed";
        return;
    }
    QByteArray fp;
    Run("ssh-keygen", {"-lf", key + ".pub"}, &fp);
    fp_ = fp.split(' ').value(1).toStdString();
    QFile pub(key + ".pub");
    pub.open(QIODevice::ReadOnly);
    blob_ = QByteArray::fromBase64(pub.readAll().split(' ').value(1)).toStdString();
    port_ = FreePort();
    const std::string cfg = "Port " + std::to_string(port_) +
                            "\nListenAddress 127.0.0.1\nHostKey " + key.toStdString() +
                            "\nHostKeyAlgorithms +ssh-dss\nKexAlgorithms +diffie-hellman-group1-sha1\n"
                            "Ciphers +3des-cbc\nMACs +hmac-sha1\nPidFile " +
                            dir_.filePath("sshd.pid").toStdString() +
                            "\nUsePAM no\nPasswordAuthentication yes\nKbdInteractiveAuthentication no\n"
                            "PubkeyAuthentication no\nStrictModes no\nUseDNS no\nLogLevel QUIET\n"
                            "MaxAuthTries 10\n" + extraConfig + "\n";
    QFile f(dir_.filePath("sshd_config"));
    f.open(QIODevice::WriteOnly);
    f.write(cfg.data(), qint64(cfg.size()));
    f.close();
    ::mkdir("/run/sshd", 0755);
    proc_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    proc_.start("/usr/sbin/sshd", {"-D", "-e", "-f", f.fileName()});
    if (!proc_.waitForStarted(10000)) {
        error_ = "sshd did not start";
        return;
    }
    ok_ = WaitFor([&] {
        if (proc_.state() != QProcess::Running) return true;
        QTcpSocket probe;
        probe.connectToHost("127.0.0.1", quint16(port_));
        return probe.waitForConnected(200);
    }, 10000) && proc_.state() == QProcess::Running;
    if (!ok_) error_ = "sshd did not listen (config rejected?)";
}

Sshd::~Sshd() {
    if (proc_.state() != QProcess::NotRunning) {
        proc_.terminate();
        if (!proc_.waitForFinished(5000)) proc_.kill();
        proc_.waitForFinished(2000);
    }
}

Link::Link(const std::string& knownHostsPath) : known(knownHostsPath) {
    using namespace norva;
    client.KnownHosts = &known;
    client.TermTypeValue = "vt100";
    client.ColsValue = 80;
    client.RowsValue = 24;
    client.SendRaw = [this](const void* d, int n) -> int {
        if (sock.state() != QAbstractSocket::ConnectedState) return -1;
        return int(sock.write(static_cast<const char*>(d), n));
    };
    client.OnDataAvailable = [this] {
        char buf[2048];
        int n;
        while ((n = client.Receive(buf, sizeof buf)) > 0) screen.append(buf, size_t(n));
    };
    client.OnError = [this](const std::string& m) { errors.push_back(m); };
    client.OnBanner = [this](const std::string& m) { banners.push_back(m); };
    client.OnCloseRequest = [this] { sock.flush(); sock.abort(); closed = true; client.Stop(); };
    client.PromptCredentials = [this](const std::string&, std::string& u, std::string& p, bool f) {
        ++prompts;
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
    QObject::disconnect(&sock, nullptr, nullptr, nullptr);
    sock.abort();
}

void Link::Connect(const std::string& host, int port) {
    client.Host = host;
    client.Port = port;
    sock.connectToHost(QString::fromStdString(host), quint16(port));
    if (sock.waitForConnected(5000)) client.Start();
}

void Link::Type(const std::string& text) {
    // Until the channel exists Send refuses (-1): wait for it as a user waits for the prompt.
    WaitFor([&] { return closed || (client.Session() && client.Session()->MainChannel); });
    client.Send(text.data(), int(text.size()));
}

bool Link::WaitScreen(const std::string& text, int limitMs) {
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
        if (port == 0 && at != std::string::npos && log_.find('\n', at) != std::string::npos)
            port = std::stoi(log_.substr(at + 5));
    });
    proc_.start("/usr/bin/python3", QStringList{script} + args);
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
    for (const auto& m : QString::fromStdString(modules).split(' ', Qt::SkipEmptyParts))
        code += "import " + m.toStdString() + "\n";
    return Run("/usr/bin/python3", {"-c", QString::fromStdString(code)}) == 0;
}

}  // namespace peers
