// Test harness: sz/rz as child processes on a socket pair, pumped against a transfer core.
#include "lrzsz_peer.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <random>

namespace norva::test {

// Looks only in /usr/bin, which is the folder RunPeer execs from, so a program that is installed
// elsewhere on PATH counts as missing.
bool HaveProgram(const std::string& name) {
    return ::access(("/usr/bin/" + name).c_str(), X_OK) == 0;
}

// Truncates any existing file at the path. A failed open or write is not reported.
void WriteFile(const std::string& path, const std::string& data) {
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(data.data(), static_cast<std::streamsize>(data.size()));
}

// The same seed always gives the same bytes, because mt19937 is fully specified. Only the low byte
// of each draw is kept.
std::string RandomBytes(std::size_t n, unsigned seed) {
    std::mt19937 rng(seed);
    std::string s(n, '\0');
    for (auto& c : s) c = static_cast<char>(rng() & 0xFF);
    return s;
}

// The index is (i*7 + i/20) mod 20. The table has 20 entries and 7 shares no factor with 20, so
// each run of 20 bytes visits every entry. The i/20 term shifts the starting point each round,
// which changes which bytes sit next to each other: i=0,1,2 pick entries 0,7,14, while i=20 picks
// (140+1)%20 = 1.
std::string HostileBytes(std::size_t n) {
    static const unsigned char kSet[] = {0x00, 0x0D, 0x00, 0x18, 0x11, 0x13, 0x7F, 0xFF, '@', 0x0D,
                                         0x91, 0x93, 0x98, 0x90, 0x10, 0x8D, '*', '*', 0x18, 'B'};
    std::string s;
    for (std::size_t i = 0; i < n; ++i) s.push_back(static_cast<char>(kSet[(i * 7 + i / 20) % sizeof kSet]));
    return s;
}

namespace {

// Uses the steady clock, so a change to the wall clock cannot move the pump's deadline.
std::int64_t NowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// Telnet-encodes the peer's output: each 255 is doubled and each CR is followed by a NUL. For
// example, "\r\xFF" becomes "\r\0\xFF\xFF".
std::string TelnetEscape(const std::string& in) {
    std::string out;
    for (char c : in) {
        out.push_back(c);
        if (static_cast<unsigned char>(c) == 255) out.push_back(c);
        else if (c == '\r') out.push_back('\0');
    }
    return out;
}

// What a telnet server makes of the client's bytes (state kept across calls).
struct TelnetUnescape {
    // Holds the previous kept byte across calls, so a pair that is split between two chunks is
    // still undone.
    unsigned char last = 0;
    std::string operator()(const std::string& in) {
        std::string out;
        for (char ch : in) {
            auto c = static_cast<unsigned char>(ch);
            // Drops the second byte of a 255 255 pair or a CR NUL pair. Resetting last to 0 stops
            // that dropped byte from pairing again: "\xFF\xFF\xFF\xFF" comes out as two bytes, not
            // one.
            if ((last == 255 && c == 255) || (last == 13 && c == 0)) {
                last = 0;
                continue;
            }
            last = c;
            out.push_back(ch);
        }
        return out;
    }
};

}  // namespace

PumpResult RunPeer(TZModemCore& core, const std::vector<std::string>& argv, const std::string& cwd,
                   const PumpOptions& opt, const std::function<void()>& start) {
    PumpResult result;
    int sv[2];
    // If the socket pair cannot be made, the default result (exitStatus -1, not timed out) is
    // returned and start is never called.
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, sv) != 0) return result;
    pid_t pid = ::fork();
    // In the child, one end of the pair becomes both stdin and stdout, and stderr goes to
    // /dev/null.
    if (pid == 0) {
        ::dup2(sv[1], 0);
        ::dup2(sv[1], 1);
        int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, 2);
        ::close(sv[0]);
        ::close(sv[1]);
        // Exits with 126 if the folder change fails and with 127 if execv returns. The parent
        // reads these as ordinary exit statuses.
        if (::chdir(cwd.c_str()) != 0) ::_exit(126);
        std::vector<char*> args;
        for (auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        ::execv(("/usr/bin/" + argv[0]).c_str(), args.data());
        ::_exit(127);
    }
    ::close(sv[1]);
    // The socket is made non-blocking so that send writes only what fits and read never stalls the
    // loop.
    int fd = sv[0];
    ::fcntl(fd, F_SETFL, O_NONBLOCK);

    std::string pending;
    TelnetUnescape unescape;
    bool timer = false;
    core.IsSSH = [&] { return !opt.telnet; };
    // In telnet mode the core's output is unescaped before it is queued for the peer, which is
    // what a telnet server would do with a client's bytes.
    core.SendBytes = [&](const std::string& d) { pending += opt.telnet ? unescape(d) : d; };
    core.OnUploadTimer = [&](bool run) { timer = run; };
    // Runs only after the callbacks are wired, so anything the core emits while starting already
    // lands in pending.
    start();

    bool peerGone = false, eof = false;
    std::int64_t deadline = NowMs() + opt.limitMs;
    char buf[2048];
    while (true) {
        if (!peerGone) {
            int st = 0;
            // A peer killed by a signal is reported as 128 plus the signal number.
            if (::waitpid(pid, &st, WNOHANG) == pid) {
                peerGone = true;
                result.exitStatus = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
            }
        }
        // The loop stops only once the peer has exited and either its output has reached EOF or
        // the core has left its transfer. This way the last bytes the peer wrote still reach the
        // core.
        if (peerGone && (eof || !core.Active())) break;
        if (NowMs() > deadline) {
            result.timedOut = true;
            break;
        }
        // The upload timer is ticked only while less than lineBytes is queued, which models how
        // much the line in between can hold.
        if (timer && pending.size() < opt.lineBytes) core.SendTimer();
        pollfd p{fd, static_cast<short>(POLLIN | (pending.empty() ? 0 : POLLOUT)), 0};
        ::poll(&p, 1, timer ? 0 : 20);
        if (!pending.empty() && (p.revents & POLLOUT)) {
            // MSG_NOSIGNAL makes a closed peer produce an error here instead of a SIGPIPE that
            // would kill the test process.
            ssize_t n = ::send(fd, pending.data(), pending.size(), MSG_NOSIGNAL);
            if (n > 0) pending.erase(0, static_cast<std::size_t>(n));
        }
        if (p.revents & (POLLIN | POLLHUP)) {
            ssize_t n = ::read(fd, buf, sizeof buf);
            if (n <= 0) {
                eof = true;
                // Queued output is dropped because nothing more can be delivered to the peer.
                pending.clear();
                // Skips CheckTimeout for this pass. A read error while the peer is still running
                // falls through to it instead.
                if (peerGone || n == 0) continue;
            } else {
                std::string chunk(buf, static_cast<std::size_t>(n));
                if (opt.mangle) opt.mangle(chunk);
                if (opt.telnet) chunk = TelnetEscape(chunk);
                // The chunk goes to the core according to its direction: ReceiveData while
                // downloading, otherwise SendData, which handles the receiver's replies during an
                // upload.
                if (core.Receiving()) core.ReceiveData(chunk.data(), static_cast<int>(chunk.size()));
                else core.SendData(chunk.data(), static_cast<int>(chunk.size()));
                if (opt.afterChunk) opt.afterChunk(core, pid);
            }
        }
        core.CheckTimeout();
    }
    // On a timeout the peer is killed and reaped so that no zombie is left. Its status is reported
    // as 128 + SIGKILL unless an exit was already recorded.
    if (!peerGone) {
        ::kill(pid, SIGKILL);
        int st = 0;
        ::waitpid(pid, &st, 0);
        if (result.exitStatus < 0) result.exitStatus = 128 + SIGKILL;
    }
    ::close(fd);
    // Clears the callbacks that capture this function's locals, so the core cannot call them after
    // RunPeer returns.
    core.SendBytes = nullptr;
    core.OnUploadTimer = nullptr;
    return result;
}

}  // namespace norva::test
