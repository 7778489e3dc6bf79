// Real SSH peers for the tests: OpenSSH's sshd on a loopback port with its own config,
// a throwaway login, and a client link that drives TSSHClient over a QTcpSocket.
#pragma once

#include "common/qtwait.h"
#include "net/sshsession/knownhosts.h"
#include "net/sshsession/sshclient.h"

#include <QProcess>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace peers {

// Serves the event loop until pred holds or the limit passes; returns pred().
inline bool WaitFor(const std::function<bool()>& pred, int limitMs = 20000) { return testkit::WaitFor(pred, limitMs); }
using testkit::FreePort;
// Runs a program to its end; its exit code (-1 when it could not run).
int Run(const QString& program, const QStringList& args, QByteArray* out = nullptr,
        const QByteArray& input = {});

// A local account with a random password, made when the tests run as root and removed
// afterwards. Empty name when none could be made.
struct TestUser {
    std::string name, password;
    static TestUser& Get();
    static void Remove();
};

// sshd with a DSA host key and the legacy algorithms switched on, plus extra config.
class Sshd {
public:
    explicit Sshd(const std::string& extraConfig = {});
    ~Sshd();
    bool Ok() const { return ok_; }
    const std::string& Error() const { return error_; }
    int Port() const { return port_; }
    std::string HostKeyBlob() const { return blob_; }      // as sent in KEXDH_REPLY
    std::string HostFingerprint() const { return fp_; }    // ssh-keygen -l output
    QString Dir() const { return dir_.path(); }

private:
    QTemporaryDir dir_;
    QProcess proc_;
    int port_ = 0;
    bool ok_ = false;
    std::string error_, blob_, fp_;
};

// One client connection: TSSHClient over a QTcpSocket, collecting what it shows.
class Link {
public:
    explicit Link(const std::string& knownHostsPath);
    ~Link();
    void Connect(const std::string& host, int port);
    void Type(const std::string& text);
    bool WaitScreen(const std::string& text, int limitMs = 20000);
    bool WaitClosed(int limitMs = 20000);

    norva::TSSHClient client;
    norva::TKnownHosts known;
    QTcpSocket sock;
    std::string screen;
    std::vector<std::string> errors, banners;
    int prompts = 0, hostKeyQuestions = 0;
    bool closed = false;
    bool acceptHostKey = true;
    // Answers the login dialog: fills user and password; false cancels.
    std::function<bool(std::string& user, std::string& pass, bool focusPassword)> answer;
};

// A peer script run with /usr/bin/python3 that prints "PORT n" once it listens; its
// output is its event log.
class PyPeer {
public:
    PyPeer(const QString& script, const QStringList& args);
    ~PyPeer();
    std::string Log();
    bool WaitLog(const std::string& text);
    int port = 0;

private:
    QProcess proc_;
    std::string log_;
};

// /usr/bin/python3 can import all of modules (space separated).
bool HavePython(const std::string& modules);

}  // namespace peers
