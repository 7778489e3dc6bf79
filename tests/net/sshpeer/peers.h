// Real SSH peers for the tests: OpenSSH's sshd on a loopback port with its own config,
// a throwaway login, and a client link that drives TSSHClient over a QTcpSocket.
#pragma once

#include "common/qtwait.h"
#include "common/sshd.h"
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

using testkit::WaitFor;

// Runs a program to its end, the local account and sshd: common/sshd.h.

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
