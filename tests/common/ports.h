// Test support: loopback ports for peers. A port held closed, the ports a process
// listens on (from /proc), and peers started on a port they bound themselves, so tests
// run side by side never pick a number and hope.
#pragma once

#include "common/qtwait.h"

#include <QProcess>
#include <QStringList>

#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace testkit {

// A loopback port bound and never listened on, for as long as the object lives: a
// connection to it is refused, and no other program can bind it meanwhile.
class ClosedPort {
public:
    ClosedPort() {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        if (fd_ >= 0 && ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
            ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len) == 0)
            port_ = ntohs(a.sin_port);
    }
    ~ClosedPort() { Release(); }
    ClosedPort(const ClosedPort&) = delete;
    ClosedPort& operator=(const ClosedPort&) = delete;
    quint16 Port() const { return port_; }
    // Lets the port go (a peer is about to bind it).
    void Release() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }

private:
    int fd_ = -1;
    quint16 port_ = 0;
};

namespace detail {
inline void SocketInodes(long pid, std::set<std::string>& inodes, int depth = 0) {
    const std::string base = "/proc/" + std::to_string(pid);
    if (DIR* d = ::opendir((base + "/fd").c_str())) {
        while (dirent* e = ::readdir(d)) {
            char link[64] = {};
            const std::string path = base + "/fd/" + e->d_name;
            const ssize_t n = ::readlink(path.c_str(), link, sizeof link - 1);
            const std::string l(link, n > 0 ? std::size_t(n) : 0);
            if (l.rfind("socket:[", 0) == 0) inodes.insert(l.substr(8, l.size() - 9));
        }
        ::closedir(d);
    }
    if (depth > 2) return;
    if (DIR* d = ::opendir((base + "/task").c_str())) {   // forked children listen too
        while (dirent* e = ::readdir(d)) {
            std::ifstream kids(base + "/task/" + e->d_name + "/children");
            for (long kid; kids >> kid;) SocketInodes(kid, inodes, depth + 1);
        }
        ::closedir(d);
    }
}
}  // namespace detail

// The TCP ports that the process (or a child of it) listens on.
inline std::vector<quint16> ListeningPorts(long pid) {
    std::set<std::string> inodes;
    detail::SocketInodes(pid, inodes);
    std::vector<quint16> ports;
    for (const char* table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
        std::ifstream f(table);
        std::string line;
        std::getline(f, line);   // the heading
        while (std::getline(f, line)) {
            std::istringstream in(line);
            std::string slot, local, remote, state, queues, timer, retr, uid, timeout, inode;
            in >> slot >> local >> remote >> state >> queues >> timer >> retr >> uid >> timeout >> inode;
            if (state != "0A" || !inodes.count(inode)) continue;   // 0A: listening
            ports.push_back(quint16(std::stoul(local.substr(local.find(':') + 1), nullptr, 16)));
        }
    }
    return ports;
}

inline bool ListensOn(long pid, quint16 port) {
    for (quint16 p : ListeningPorts(pid))
        if (p == port) return true;
    return false;
}

// Starts a peer that takes its port from its command line (args(port)): a port is picked,
// the peer started, and the start counts only once that very process listens on it; a
// peer that finds its port taken (it ends, or never listens there) is started again on
// another. Returns the port, 0 when no start succeeded (error says why).
inline quint16 StartOnOwnPort(QProcess& proc, const QString& program,
                              const std::function<QStringList(quint16)>& args, std::string* error = nullptr,
                              int tries = 8) {
    for (int i = 0; i < tries; ++i) {
        quint16 port;
        {
            ClosedPort pick;
            port = pick.Port();
        }
        proc.start(program, args(port));
        if (!proc.waitForStarted(5000)) {
            if (error) *error = program.toStdString() + " did not start";
            return 0;
        }
        const long pid = long(proc.processId());
        WaitFor([&] { return proc.state() != QProcess::Running || ListensOn(pid, port); }, 10000);
        if (proc.state() == QProcess::Running && ListensOn(pid, port)) return port;
        if (error) *error = program.toStdString() + " did not listen on " + std::to_string(port) + ": " +
                            proc.readAll().toStdString();
        proc.kill();
        proc.waitForFinished(3000);
    }
    return 0;
}

// Starts a peer that listens on a port it chose and prints the number as line 1 of its
// standard output. Returns the port, 0 when the peer ended or printed none in time.
inline quint16 StartReportingPort(QProcess& proc, const QString& program, const QStringList& args,
                                  std::string* error = nullptr) {
    proc.start(program, args);
    if (!proc.waitForStarted(5000)) {
        if (error) *error = program.toStdString() + " did not start";
        return 0;
    }
    WaitFor([&] { return proc.canReadLine() || proc.state() != QProcess::Running; }, 20000);
    const quint16 port = proc.canReadLine() ? quint16(proc.readLine().trimmed().toUInt()) : 0;
    if (!port && error) *error = program.toStdString() + " reported no port: " + proc.readAll().toStdString();
    return port;
}

}  // namespace testkit
