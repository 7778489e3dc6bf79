// TTnCnx against hosts that misbehave on the wire: one that never reads what it is sent,
// one that acknowledges every option answer.
#include "net/telnet/tncnx.h"
#include "netpeers.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QElapsedTimer>

#include <atomic>
#include <cstdio>
#include <fstream>
#include <thread>

using namespace norva;
using peers::Bytes;
using peers::WaitFor;

namespace {

constexpr int IAC = 255, DO = 253, WILL = 251, SB = 250, SE = 240;

long ResidentKiB() {
    std::ifstream f("/proc/self/statm");
    long pages = 0, resident = 0;
    f >> pages >> resident;
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// A loopback host on a port of its own choosing that writes a script as fast as the
// link takes it and reads nothing until told to.
class DeafHost {
public:
    ~DeafHost() {
        stop_ = true;
        if (conn_ >= 0) ::shutdown(conn_, SHUT_RDWR);
        if (listen_ >= 0) ::shutdown(listen_, SHUT_RDWR);
        if (writer_.joinable()) writer_.join();
        if (reader_.joinable()) reader_.join();
        if (conn_ >= 0) ::close(conn_);
        if (listen_ >= 0) ::close(listen_);
    }
    uint16_t Listen() {
        listen_ = ::socket(AF_INET, SOCK_STREAM, 0);
        int small = 64 * 1024;   // keep the kernel's share of the backlog small
        ::setsockopt(listen_, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
        ::setsockopt(listen_, SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        if (::bind(listen_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(listen_, 1) != 0 ||
            ::getsockname(listen_, reinterpret_cast<sockaddr*>(&a), &len) != 0)
            return 0;
        return ntohs(a.sin_port);
    }
    void Serve(std::string script) {
        writer_ = std::thread([this, script = std::move(script)] {
            conn_ = ::accept(listen_, nullptr, nullptr);
            accepted_ = true;
            size_t at = 0;
            while (!stop_ && conn_ >= 0 && at < script.size()) {
                ssize_t n = ::send(conn_, script.data() + at, script.size() - at, MSG_NOSIGNAL);
                if (n <= 0) break;
                at += size_t(n);
            }
            written_ = at;
        });
    }
    // Starts reading everything the client sent and sends.
    void StartReading(size_t expect) {
        reader_ = std::thread([this, expect] {
            char buf[65536];
            while (!stop_ && received_.size() < expect) {
                ssize_t n = ::recv(conn_, buf, sizeof buf, 0);
                if (n <= 0) break;
                std::lock_guard<std::mutex> lock(mu_);
                received_.append(buf, size_t(n));
            }
            doneReading_ = true;
        });
    }
    bool Accepted() const { return accepted_; }
    size_t Written() const { return written_; }
    bool DoneReading() const { return doneReading_; }
    std::string Received() {
        std::lock_guard<std::mutex> lock(mu_);
        return received_;
    }

private:
    int listen_ = -1;
    std::atomic<int> conn_{-1};
    std::atomic<bool> stop_{false}, accepted_{false}, doneReading_{false};
    std::atomic<size_t> written_{0};
    std::thread writer_, reader_;
    std::mutex mu_;
    std::string received_;
};

// The run that showed it: a host sends IAC DO NAWS again and again and reads nothing.
// Every request is answered with the window size, so the answers outgrow what the host
// sent; the client must stop reading instead of queueing them all, and once the host
// reads, every answer and every line of text arrives, in order.
TEST(TnCnxFlow, AHostThatNeverReadsCannotGrowTheWriteQueue) {
    constexpr int kLines = 20000, kRequestsPerLine = 100;
    std::string script, text;
    const std::string request = Bytes({IAC, DO, 31});
    for (int i = 0; i < kLines; ++i) {
        for (int k = 0; k < kRequestsPerLine; ++k) script += request;
        char line[16];
        std::snprintf(line, sizeof line, "%07d\n", i);
        script += line;
        text += line;
    }
    const std::string size = Bytes({IAC, SB, 31, 0, 80, 0, 24, IAC, SE});
    const size_t answerBytes = 3 + size.size() * size_t(kLines) * kRequestsPerLine;
    ASSERT_GT(answerBytes, size_t(4 * TCustomWSocket::kWriteQueueLimit));

    DeafHost host;
    uint16_t port = host.Listen();
    ASSERT_NE(port, 0);
    host.Serve(script);

    TTnCnx cnx;
    std::string data;
    cnx.OnDataAvailable = [&](TTnCnx*, char* b, int n) { data.append(b, size_t(n)); };
    cnx.SetAddress("127.0.0.1", std::to_string(port));
    cnx.Connect();
    ASSERT_TRUE(WaitFor([&] { return cnx.IsConnected() && host.Accepted(); }));

    int64_t most = 0;
    auto sample = [&] {
        most = std::max(most, cnx.Socket()->BytesToWrite());
        return false;
    };
    // The kernel's buffers take a little of the queue at first; then the client settles
    // in its pause.
    size_t lastSize = SIZE_MAX;
    QElapsedTimer still;
    auto settled = [&] {
        sample();
        if (data.size() != lastSize || !cnx.Socket()->ReadPaused()) {
            lastSize = data.size();
            still.start();
        }
        return still.elapsed() > 500;
    };
    ASSERT_TRUE(WaitFor(settled, 60000)) << "the client never paused; queued " << cnx.Socket()->BytesToWrite();
    const long pausedKiB = ResidentKiB();
    const size_t pausedData = data.size();
    WaitFor(sample, 1000);   // the host keeps trying to send meanwhile
    EXPECT_TRUE(cnx.Socket()->ReadPaused());
    EXPECT_EQ(data.size(), pausedData) << "read on while the queue was full";
    EXPECT_LT(ResidentKiB() - pausedKiB, 8 * 1024) << "memory grew while paused";
    EXPECT_LE(most, TCustomWSocket::kWriteQueueLimit + 64 * 1024);
    EXPECT_EQ(text.compare(0, data.size(), data), 0) << "text out of order";

    host.StartReading(answerBytes);
    ASSERT_TRUE(WaitFor([&] { return sample() || (host.DoneReading() && data.size() == text.size()); }, 120000))
        << "got " << data.size() << " of " << text.size() << " text bytes, " << host.Received().size() << " of "
        << answerBytes << " answer bytes";
    EXPECT_LE(most, TCustomWSocket::kWriteQueueLimit + 64 * 1024);
    EXPECT_TRUE(data == text) << "text lost or out of order";
    std::string answers = host.Received();
    ASSERT_EQ(answers.size(), answerBytes);
    EXPECT_EQ(answers.substr(0, 3), Bytes({IAC, WILL, 31}));
    bool allSizes = true;
    for (size_t at = 3; at < answers.size() && allSizes; at += size.size())
        allSizes = answers.compare(at, size.size(), size) == 0;
    EXPECT_TRUE(allSizes) << "an answer was lost, cut or reordered";
    cnx.Close();
}

// The run that showed it: a host answering WILL with DO and DO with WILL kept the client
// re-sending its option answers for as long as the link stayed up.
TEST(TnCnxFlow, AnAcknowledgingHostGetsEachAnswerOnce) {
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
    std::string received;
    int answered = 0;
    QObject::connect(&server, &QTcpServer::newConnection, [&] {
        QTcpSocket* c = server.nextPendingConnection();
        QObject::connect(c, &QTcpSocket::readyRead, [&, c] {
            std::string in = c->readAll().toStdString();
            received += in;
            std::string back;
            for (size_t i = 0; i + 2 < in.size(); ++i) {
                if (uint8_t(in[i]) != IAC || uint8_t(in[i + 1]) == SB) continue;
                uint8_t v = uint8_t(in[i + 1]);
                uint8_t ack = v == WILL ? DO : v == DO ? WILL : v == 252 ? 254 : v == 254 ? 252 : 0;
                if (ack) back += Bytes({IAC, ack, uint8_t(in[i + 2])});
                i += 2;
            }
            answered += back.empty() ? 0 : 1;
            c->write(back.data(), qint64(back.size()));
        });
        const std::string hello = Bytes({IAC, DO, 31, IAC, WILL, 1, IAC, WILL, 3, IAC, DO, 24});
        c->write(hello.data(), qint64(hello.size()));
    });
    TTnCnx cnx;
    cnx.SetAddress("127.0.0.1", std::to_string(server.serverPort()));
    cnx.Connect();
    ASSERT_TRUE(WaitFor([&] { return !received.empty(); }));
    WaitFor([] { return false; }, 1000);
    EXPECT_LE(answered, 4) << "the exchange kept going: " << received.size() << " bytes";
    EXPECT_LT(received.size(), 100u);
    EXPECT_NE(received.find(Bytes({IAC, WILL, 31, IAC, SB, 31, 0, 80, 0, 24, IAC, SE})), std::string::npos);
    cnx.Close();
}

}  // namespace
