// Benchmark: TTnCnx inbound path over loopback against the raw QTcpSocket read rate in the same run.
#include "net/telnet/tncnx.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTcpSocket>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <random>
#include <string>
#include <thread>

using namespace norva;

namespace {

// 64 << 20 is 67,108,864 bytes.
constexpr size_t kTotal = 64u << 20;   // bytes of data the consumer must see

// A sender on a loopback port that writes the stream once to its first client.
class Sender {
public:
    // Binding to port 0 lets the system pick a free port, which getsockname reads back. The thread
    // accepts one client, writes in slices of at most 64 KiB, then closes the connection so the
    // reader sees the end of the stream.
    explicit Sender(const std::string& stream) : stream_(stream) {
        fd_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
        listen(fd_, 1);
        socklen_t len = sizeof a;
        getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
        port_ = ntohs(a.sin_port);
        thread_ = std::thread([this] {
            int c = accept(fd_, nullptr, nullptr);
            size_t at = 0;
            while (at < stream_.size()) {
                ssize_t n = write(c, stream_.data() + at, std::min<size_t>(1 << 16, stream_.size() - at));
                if (n <= 0) break;
                at += size_t(n);
            }
            close(c);
        });
    }
    ~Sender() {
        // Joining waits until the whole stream is written or a write fails.
        thread_.join();
        close(fd_);
    }
    uint16_t Port() const { return port_; }

private:
    const std::string& stream_;
    int fd_ = -1;
    uint16_t port_ = 0;
    std::thread thread_;
};

// The wire form of kTotal data bytes with the given share of 0xFF (sent as IAC IAC).
std::string Stream(double ffShare) {
    // The fixed seed 7 makes every round read identical bytes. Each data byte is printable ASCII
    // 0x20 to 0x7E or, with probability ffShare, 0xFF written twice.
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> u(0, 1);
    std::string s;
    // The 2% reserve covers the doubled bytes; at a 1% share the stream is about 1% longer than
    // kTotal.
    s.reserve(kTotal + kTotal / 50);
    for (size_t i = 0; i < kTotal; ++i) {
        if (u(rng) < ffShare) s += "\xff\xff";
        else s += char(0x20 + rng() % 0x5f);
    }
    return s;
}

double RawRate(const std::string& stream) {
    Sender tx(stream);
    QTcpSocket s;
    size_t got = 0;
    char buf[2048];
    QEventLoop loop;
    QElapsedTimer t;
    // Timing runs from the connect to the disconnect the sender's close causes.
    QObject::connect(&s, &QTcpSocket::connected, [&] { t.start(); });
    QObject::connect(&s, &QTcpSocket::readyRead, [&] {
        qint64 n;
        while ((n = s.read(buf, sizeof buf)) > 0) got += size_t(n);
    });
    QObject::connect(&s, &QTcpSocket::disconnected, &loop, &QEventLoop::quit);
    s.connectToHost(QHostAddress::LocalHost, tx.Port());
    loop.exec();
    double secs = t.nsecsElapsed() / 1e9;
    return got / secs / 1e6;
}

double CnxRate(const std::string& stream, size_t& delivered) {
    Sender tx(stream);
    TTnCnx cnx;
    delivered = 0;
    QEventLoop loop;
    QElapsedTimer t;
    cnx.OnSessionConnected = [&](TTnCnx*, uint16_t) { t.start(); };
    // delivered counts the bytes handed to the consumer, which is compared with kTotal in the
    // report.
    cnx.OnDataAvailable = [&](TTnCnx*, char*, int n) { delivered += size_t(n); };
    cnx.OnSessionClosed = [&](TTnCnx*, uint16_t) { loop.quit(); };
    cnx.SetAddress("127.0.0.1", std::to_string(tx.Port()));
    cnx.Connect();
    loop.exec();
    double secs = t.nsecsElapsed() / 1e9;
    return delivered / secs / 1e6;
}

// The telnet parse alone, in 2048-byte chunks in place, as the connection runs it.
double ParseRate(const std::string& stream) {
    TTelnetParser p;
    std::string work = stream;
    size_t out = 0;
    QElapsedTimer t;
    t.start();
    for (size_t at = 0; at < work.size(); at += 2048) {
        size_t n = std::min<size_t>(2048, work.size() - at);
        // Feed writes its output into the same buffer from the same position and returns how many
        // bytes it produced; work is a copy so stream stays intact.
        out += p.Feed(work.data() + at, n, work.data() + at);
    }
    double secs = t.nsecsElapsed() / 1e9;
    return out / secs / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    for (double share : {0.0, 0.01}) {
        std::string stream = Stream(share);
        double raw = 0, cnx = 0;
        size_t delivered = 0;
        // The two paths alternate so both meet the same load, and each keeps its best rate.
        for (int round = 0; round < 5; ++round) {   // best of five for each, interleaved
            raw = std::max(raw, RawRate(stream));
            cnx = std::max(cnx, CnxRate(stream, delivered));
        }
        std::printf("%-8s raw QTcpSocket %7.1f MB/s  TTnCnx %7.1f MB/s  ratio %5.1f%%  parser alone %7.1f MB/s  (%zu bytes)\n",
                    share == 0 ? "no 0xFF" : "1% 0xFF", raw, cnx, 100 * cnx / raw, ParseRate(stream), delivered);
    }
    return 0;
}
