// lrzsz on both ends of a telnet link: logs in to a telnet host, types a command there and
// runs a local program on the other end of the stream (telnet escapes undone inbound and
// applied outbound). Prints the seconds from the command to the local program's end and
// the CPU seconds the relay and the program used meanwhile.
//
// Usage: zmodem_relay PORT REMOTE-COMMAND LOCAL-FOLDER LOCAL-PROGRAM [ARGS...]
// A small loop of its own, so that the relay never sets the pace of what it measures.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

// Telnet command bytes: Unescape strips the host's commands by these values, and Escape doubles
// any data byte equal to IAC.
constexpr unsigned char IAC = 255, DONT = 254, DO = 253, WONT = 252, WILL = 251, SB = 250, SE = 240;
// The main loop stops polling a queue's source once that queue's unsent part reaches this size, so
// a slow receiver holds back the sender. A queue whose sent prefix grows past it is also
// compacted.
constexpr std::size_t kBound = 1 << 20;  // each way holds at most this before it stops reading

// CPU seconds this process and its waited-for children have used.
double CpuSeconds() {
    // RUSAGE_CHILDREN counts only children that have been reaped, so the local program's time is
    // included only after waitpid has collected it.
    double total = 0;
    for (int who : {RUSAGE_SELF, RUSAGE_CHILDREN}) {
        rusage u{};
        ::getrusage(who, &u);
        // Adds whole seconds and microseconds of user and system time; e.g. user 1 s 500000 us
        // plus system 0 s 250000 us gives 1.75.
        total += u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
    }
    return total;
}

double Now() {
    using namespace std::chrono;
    // A steady clock, so a change of wall time between two readings cannot distort an elapsed
    // difference; only differences of this value mean anything.
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// Loops over partial sends and stops at the first send that returns zero or less, leaving the rest
// unsent; MSG_NOSIGNAL keeps a closed peer from raising SIGPIPE.
void SendAll(int fd, const void* data, std::size_t n) {
    auto* p = static_cast<const char*>(data);
    while (n > 0) {
        ssize_t k = ::send(fd, p, n, MSG_NOSIGNAL);
        if (k <= 0) return;
        p += k;
        n -= static_cast<std::size_t>(k);
    }
}

// Undoes the telnet layer of what the host sends; refuses every option it offers.
struct Unescape {
    // The socket that refusals are written to; it must be set before the first call.
    int sock = -1;
    // The state is kept between calls, so a command split across two recv chunks is still
    // recognised.
    int state = 0;  // 0 data, 1 after IAC, 2 option verb, 3 in SB, 4 IAC in SB
    // The WILL, WONT, DO or DONT byte, held until its option byte arrives.
    unsigned char verb = 0;
    // True after a data CR: telnet sends a bare CR as CR NUL, so a NUL right after it is dropped
    // rather than passed on.
    bool afterCr = false;
    void operator()(const char* in, std::size_t n, std::string& out) {
        for (std::size_t i = 0; i < n; ++i) {
            auto b = static_cast<unsigned char>(in[i]);
            switch (state) {
            case 0:
                if (b == IAC) {
                    state = 1;
                } else if (afterCr && b == 0) {
                    afterCr = false;
                } else {
                    afterCr = b == '\r';
                    out.push_back(static_cast<char>(b));
                }
                break;
            case 1:
                state = 0;
                // IAC IAC stands for one literal 255 data byte; since it is not a CR, the pending
                // CR-NUL rule is cleared.
                if (b == IAC) {
                    afterCr = false;
                    out.push_back(static_cast<char>(b));
                } else if (b >= WILL && b <= DONT) {
                    verb = b;
                    state = 2;
                } else if (b == SB) {
                    state = 3;
                }
                break;
            case 2: {
                state = 0;
                // DO is answered with WONT and WILL with DONT, e.g. IAC DO x gets IAC WONT x; WONT
                // and DONT get no reply, so refusals are never answered.
                if (verb == DO || verb == WILL) {
                    unsigned char no[3] = {IAC, verb == DO ? WONT : DONT, b};
                    SendAll(sock, no, 3);
                }
                break;
            }
            // Inside a subnegotiation, every byte is discarded; state 4 means an IAC was seen, and
            // only a following SE returns to data.
            case 3: state = b == IAC ? 4 : 3; break;
            default: state = b == SE ? 0 : 3; break;
            }
        }
    }
};

// The outbound mirror of Unescape: it doubles 255 and follows each CR with NUL; e.g. the bytes A,
// CR, 255 become A, CR, NUL, 255, 255.
void Escape(const char* in, std::size_t n, std::string& out) {
    for (std::size_t i = 0; i < n; ++i) {
        out.push_back(in[i]);
        if (static_cast<unsigned char>(in[i]) == IAC) out.push_back(static_cast<char>(IAC));
        else if (in[i] == '\r') out.push_back('\0');
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 5) {
        std::fprintf(stderr, "usage: %s PORT REMOTE-COMMAND LOCAL-FOLDER LOCAL-PROGRAM [ARGS...]\n", argv[0]);
        return 2;
    }
    ::signal(SIGPIPE, SIG_IGN);
    int sock = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<std::uint16_t>(std::atoi(argv[1])));
    // The host is always the loopback address; only the port comes from the arguments.
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Exit codes: 3 when the connection fails, 4 when the login wait fails, and 5 when the pipes
    // fail.
    if (::connect(sock, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) return 3;
    Unescape unescape;
    unescape.sock = sock;

    std::string seen;
    std::vector<char> buf(262144);
    // The wait for the prompt has 15 seconds in all; poll wakes at least once a second so the
    // deadline is checked even while the host is silent.
    double deadline = Now() + 15;
    while (seen.find("host$ ") == std::string::npos) {
        pollfd p{sock, POLLIN, 0};
        if (Now() > deadline || ::poll(&p, 1, 1000) < 0) return 4;
        if (!(p.revents & (POLLIN | POLLHUP))) continue;
        ssize_t n = ::recv(sock, buf.data(), buf.size(), 0);
        if (n <= 0) return 4;
        unescape(buf.data(), static_cast<std::size_t>(n), seen);
    }
    // The command ends with CR, which Escape turns into CR NUL on the wire.
    std::string command = std::string(argv[2]) + "\r";
    std::string wire;
    Escape(command.data(), command.size(), wire);
    SendAll(sock, wire.data(), wire.size());
    // Timing starts as soon as the command is sent, before the fork, so the program's start-up is
    // counted.
    double start = Now(), startCpu = CpuSeconds();

    int toChild[2], fromChild[2];
    if (::pipe(toChild) != 0 || ::pipe(fromChild) != 0) return 5;
    pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(toChild[0], 0);
        ::dup2(fromChild[1], 1);
        int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, 2);
        // Only descriptors 0, 1 and 2 remain in the child; together with the parent's closing of
        // the other ends, this lets each side see end of file when the other finishes.
        for (int fd : {toChild[0], toChild[1], fromChild[0], fromChild[1], sock, null}) ::close(fd);
        // Exit 126 means the folder could not be entered, and 127 means execv failed; the relay
        // passes either one on as its own exit status.
        if (::chdir(argv[3]) != 0) ::_exit(126);
        ::execv(argv[4], argv + 4);
        ::_exit(127);
    }
    ::close(toChild[0]);
    ::close(fromChild[1]);
    int pin = toChild[1], pout = fromChild[0];
    // Non-blocking, so that a read or write which cannot proceed returns at once and never stalls
    // the loop.
    for (int fd : {pin, pout, sock}) ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);

    // Each queue is a string plus an offset of the bytes already written.
    std::string toLocal, toHost;  // pending each way
    std::size_t toLocalAt = 0, toHostAt = 0;
    int status = 0;
    bool exited = false, localOpen = true;
    while (true) {
        pollfd p[3] = {{sock, 0, 0}, {pout, 0, 0}, {pin, 0, 0}};
        // Backpressure example: with 1200000 queued and 100000 written, 1100000 is pending, which
        // is at least 1048576, so socket reads pause until the program drains its input.
        if (toLocal.size() - toLocalAt < kBound) p[0].events |= POLLIN;
        if (toHostAt < toHost.size()) p[0].events |= POLLOUT;
        // After end of file, pout is no longer polled, since it would otherwise report POLLHUP on
        // every turn.
        if (localOpen && toHost.size() - toHostAt < kBound) p[1].events |= POLLIN;
        if (toLocalAt < toLocal.size()) p[2].events |= POLLOUT;
        ::poll(p, 3, 100);
        if (p[0].revents & (POLLIN | POLLHUP | POLLERR)) {
            ssize_t n = ::recv(sock, buf.data(), buf.size(), 0);
            // The host closing, or any error except EAGAIN, ends the loop.
            if (n == 0 || (n < 0 && errno != EAGAIN)) break;
            if (n > 0) unescape(buf.data(), static_cast<std::size_t>(n), toLocal);
        }
        if (p[1].revents & (POLLIN | POLLHUP)) {
            ssize_t n = ::read(pout, buf.data(), buf.size());
            if (n == 0) localOpen = false;
            if (n > 0) Escape(buf.data(), static_cast<std::size_t>(n), toHost);
        }
        if (toLocalAt < toLocal.size() && (p[2].revents & (POLLOUT | POLLERR))) {
            ssize_t n = ::write(pin, toLocal.data() + toLocalAt, toLocal.size() - toLocalAt);
            // The program closed its input; relaying stops.
            if (n < 0 && errno == EPIPE) break;
            if (n > 0) toLocalAt += static_cast<std::size_t>(n);
        }
        if (toHostAt < toHost.size() && (p[0].revents & POLLOUT)) {
            ssize_t n = ::send(sock, toHost.data() + toHostAt, toHost.size() - toHostAt, MSG_NOSIGNAL);
            if (n > 0) toHostAt += static_cast<std::size_t>(n);
        }
        // A fully sent queue is reset; otherwise, once its sent prefix passes kBound, that prefix
        // is erased, so the copying cost comes at most once per megabyte.
        for (auto* q : {&toLocal, &toHost}) {
            std::size_t& at = q == &toLocal ? toLocalAt : toHostAt;
            if (at == q->size()) {
                q->clear();
                at = 0;
            } else if (at > kBound) {
                q->erase(0, at);
                at = 0;
            }
        }
        if (!exited && ::waitpid(pid, &status, WNOHANG) == pid) exited = true;
        // The loop ends only after the program has exited and everything queued has been sent; it
        // then drains pout until EAGAIN or end of file, and keeps looping if that added output.
        if (exited && toHostAt == toHost.size()) {
            // What the program wrote before it ended still goes to the host.
            ssize_t n;
            while ((n = ::read(pout, buf.data(), buf.size())) > 0) Escape(buf.data(), static_cast<std::size_t>(n), toHost);
            if (toHostAt == toHost.size()) break;
        }
    }
    ::fcntl(sock, F_SETFL, ::fcntl(sock, F_GETFL) & ~O_NONBLOCK);
    // The socket was made blocking just above, so this call waits for room instead of stopping on
    // EAGAIN with bytes still pending.
    SendAll(sock, toHost.data() + toHostAt, toHost.size() - toHostAt);
    // If the loop ended before the program was reaped, this blocks until it is, so its CPU time is
    // counted.
    if (!exited) ::waitpid(pid, &status, 0);
    // Prints the elapsed seconds and the CPU seconds, e.g. "12.345 3.210".
    std::printf("%.3f %.3f\n", Now() - start, CpuSeconds() - startCpu);
    std::fflush(stdout);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    // Six bytes: the word, then CR NUL, as Escape would encode a CR.
    SendAll(sock, "exit\r\0", 6);
    ::close(sock);
    // The relay exits with the program's exit code, or 1 when the program was killed by a signal.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}
