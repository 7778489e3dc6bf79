// Benchmark support: the throwaway login, the sshd launcher per cipher row, OpenSSH's
// client arguments for the same row.
#pragma once

#include "common/ports.h"
#include "common/qtwait.h"
#include "net/sshsock/sshwsock.h"

#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

#include <fstream>
#include <string>

namespace sshbench {

using testkit::WaitFor;

// A cipher and MAC forced on the server (no MAC for an AEAD cipher): our client then
// takes them, and OpenSSH's is told to.
struct Row {
    const char* label;
    const char* cipher;
    const char* mac;
};
inline constexpr Row kRows[] = {
    {"3des-cbc + hmac-sha1", "3des-cbc", "hmac-sha1"},
    {"chacha20-poly1305@openssh.com", "chacha20-poly1305@openssh.com", nullptr},
    {"aes128-gcm@openssh.com", "aes128-gcm@openssh.com", nullptr},
    {"aes128-ctr + hmac-sha2-256-etm@openssh.com", "aes128-ctr", "hmac-sha2-256-etm@openssh.com"},
};

struct Login {
    std::string user, password;
};

inline int Run(const QString& prog, const QStringList& args, const QByteArray& input = {}) {
    QProcess p;
    p.start(prog, args);
    if (!p.waitForStarted()) return -1;
    p.write(input);
    p.closeWriteChannel();
    p.waitForFinished(120000);
    return p.exitCode();
}

Login MakeLogin();
void DropLogin(const Login& login);
// sshd_config in dir with a DSA host key (the legacy key exchange and host key are what
// we speak) and password login; returns its path.
QString WriteSshdConfig(const QTemporaryDir& dir);

// sshd per connection (sshd -i) behind a launcher on a port the system chose, with the
// row's cipher and MAC forced.
class Launcher {
public:
    ~Launcher();
    int Start(const QString& config, const Row& row);

private:
    QProcess proc_;
};

// sshpass arguments for OpenSSH's ssh with a pty, the row's cipher and MAC, running cmd.
QStringList SshArgs(const Login& login, int port, const Row& row, const QString& cmd, bool pty = true);

inline std::string LoadAverage() {
    std::ifstream f("/proc/loadavg");
    std::string a, b, c;
    f >> a >> b >> c;
    return a + " " + b + " " + c;
}

// ZModem download through our SSH link (aes128-gcm) beside sz over OpenSSH's ssh into a
// local rz; prints both rates.
void RunZModem(const Login& login, const QString& config, const QTemporaryDir& dir);

}  // namespace sshbench
