// A loopback telnet host for the benchmarks: it listens on a port the system chose and sends
// the stream once to its first client, reading and dropping what the client answers.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <string>
#include <thread>

class TelnetSender {
public:
    explicit TelnetSender(const std::string& data) : data_(data) {
        fd_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(fd_, 1) != 0) return;
        socklen_t len = sizeof a;
        getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
        port_ = ntohs(a.sin_port);
        thread_ = std::thread([this] { Serve(); });
    }
    ~TelnetSender() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
        close(fd_);
    }
    std::uint16_t Port() const { return port_; }

private:
    void Serve() {
        pollfd l{fd_, POLLIN, 0};
        while (!stop_ && poll(&l, 1, 100) == 0) {}
        if (stop_) return;
        const int c = accept(fd_, nullptr, nullptr);
        if (c < 0) return;
        // Server echoes, suppresses go-ahead and sends binary; the client's answers are read and dropped.
        static const char kOptions[] = "\xff\xfb\x01\xff\xfb\x03\xff\xfb\x00\xff\xfd\x00";
        std::string out(kOptions, sizeof kOptions - 1);
        out += data_;
        std::size_t at = 0;
        char sink[4096];
        while (!stop_) {
            pollfd p{c, static_cast<short>(POLLIN | (at < out.size() ? POLLOUT : 0)), 0};
            if (poll(&p, 1, 100) < 0) break;
            if (p.revents & POLLIN) {
                if (read(c, sink, sizeof sink) <= 0) break;  // the client closed
            }
            if ((p.revents & POLLOUT) && at < out.size()) {
                const ssize_t n = write(c, out.data() + at, std::min<std::size_t>(1 << 16, out.size() - at));
                if (n <= 0) break;
                at += static_cast<std::size_t>(n);
            }
        }
        close(c);
    }

    const std::string& data_;
    int fd_ = -1;
    std::uint16_t port_ = 0;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};
