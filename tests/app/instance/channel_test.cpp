// The running copy's channel against callers that hold it: a thousand connections that
// send nothing, callers that stop half-way, and a copy that has no descriptor left to
// accept with. The socket stays, and the next start still hands over.
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <set>

#include <QDir>
#include <QElapsedTimer>

#include "instancekit.h"

using namespace norva;
using namespace instancekit;

namespace {

// A connection to the channel made by hand: it writes what it is told and never asks.
class RawCaller {
public:
    explicit RawCaller(const QString& path) {
        fd_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        const QByteArray p = QFile::encodeName(path);
        if (fd_ < 0 || p.size() >= static_cast<qsizetype>(sizeof addr.sun_path)) return;
        std::memcpy(addr.sun_path, p.constData(), static_cast<size_t>(p.size()));
        // A full queue says "again": the running copy takes callers off it as it goes.
        testkit::WaitFor([&] {
            if (::connect(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) connected_ = true;
            return connected_ || errno != EAGAIN;
        }, 10000);
    }
    ~RawCaller() {
        if (fd_ >= 0) close(fd_);
    }
    RawCaller(const RawCaller&) = delete;
    RawCaller& operator=(const RawCaller&) = delete;

    bool Connected() const { return connected_; }
    void Write(const QByteArray& bytes) {
        if (!bytes.isEmpty()) (void)!::write(fd_, bytes.constData(), static_cast<size_t>(bytes.size()));
    }
    // Whether the running copy has put this caller off (its end is closed), without waiting.
    bool PutOff() {
        char buf[256];
        while (true) {
            const ssize_t n = recv(fd_, buf, sizeof buf, MSG_DONTWAIT);
            if (n > 0) continue;
            return n == 0 || (errno != EAGAIN && errno != EINTR);
        }
    }

private:
    int fd_ = -1;
    bool connected_ = false;
};

// The descriptors a process holds.
std::set<int> OpenDescriptors(qint64 pid) {
    std::set<int> fds;
    for (const QString& name : QDir(QStringLiteral("/proc/%1/fd").arg(pid)).entryList(QDir::Files | QDir::System))
        fds.insert(name.toInt());
    return fds;
}

// The descriptor limit of another process of this user; the old one.
rlimit SetDescriptorLimit(qint64 pid, rlim_t soft) {
    rlimit old{};
    prlimit(static_cast<pid_t>(pid), RLIMIT_NOFILE, nullptr, &old);
    const rlimit lim{soft, old.rlim_max};
    EXPECT_EQ(prlimit(static_cast<pid_t>(pid), RLIMIT_NOFILE, &lim, nullptr), 0) << std::strerror(errno);
    return old;
}

}  // namespace

TEST_F(InstanceTest, ThousandIdleCallersLeaveTheChannelToTheNextStart) {
    // This side holds all thousand.
    rlimit own{};
    getrlimit(RLIMIT_NOFILE, &own);
    if (own.rlim_max < 1200) GTEST_SKIP() << "needs 1200 descriptors for the callers";
    if (own.rlim_cur < 1200) {
        own.rlim_cur = std::min<rlim_t>(own.rlim_max, 4096);
        ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &own), 0);
    }
    paneltest::FakeBoard board("quiet");
    ASSERT_GT(board.Port(), 0);
    QProcess* a = Start();
    ASSERT_TRUE(Listening()) << a->readAllStandardError().toStdString();
    SetDescriptorLimit(a->processId(), 1024);  // what a desktop session gives a program
    const size_t before = OpenDescriptors(a->processId()).size();

    std::vector<std::unique_ptr<RawCaller>> idle;
    int connected = 0;
    for (int i = 0; i < 1000; ++i) {
        idle.push_back(std::make_unique<RawCaller>(SocketName()));
        connected += idle.back()->Connected();
    }
    EXPECT_EQ(connected, 1000);
    // The running copy takes them all off its queue and puts off all but a few.
    EXPECT_TRUE(testkit::WaitFor([&] {
        int off = 0;
        for (auto& c : idle) off += c->PutOff();
        return off >= 1000 - 50;
    }, 30000));
    EXPECT_LT(OpenDescriptors(a->processId()).size(), before + 50) << "the running copy holds a few of them at most";
    EXPECT_TRUE(QFileInfo::exists(SocketName()));
    // The few it held go too, each at its time limit; the second start's question, which
    // waits 100 ms for its answer, then meets a copy that is not busy putting callers off.
    EXPECT_TRUE(testkit::WaitFor([&] {
        int off = 0;
        for (auto& c : idle) off += c->PutOff();
        return off == 1000;
    }, 30000));

    // With all of them still open on this side, a second start hands over.
    QProcess* b = Start({QStringLiteral("telnet://127.0.0.1:%1/").arg(board.Port())});
    EXPECT_EQ(Finish(b), 0) << "handed over, not a second copy";
    EXPECT_TRUE(WaitConnects(board, 1));
    EXPECT_EQ(a->state(), QProcess::Running);
}

TEST_F(InstanceTest, CallersThatStopHalfWayArePutOff) {
    QProcess* a = Start();
    ASSERT_TRUE(Listening()) << a->readAllStandardError().toStdString();
    struct Case {
        const char* what;
        QByteArray sent;
    } cases[] = {
        {"nothing", ""},
        {"half a question", "QUERY"},
        {"a question without its payload", "CMDLINE 10\nab"},
        {"a word nobody answers", "WHO 0\n"},
    };
    std::vector<std::unique_ptr<RawCaller>> callers;
    QElapsedTimer clock;
    clock.start();
    for (const Case& c : cases) {
        callers.push_back(std::make_unique<RawCaller>(SocketName()));
        ASSERT_TRUE(callers.back()->Connected()) << c.what;
        callers.back()->Write(c.sent);
    }
    std::vector<qint64> putOffMs(callers.size(), -1);
    testkit::WaitFor([&] {
        bool all = true;
        for (size_t i = 0; i < callers.size(); ++i) {
            if (putOffMs[i] < 0 && callers[i]->PutOff()) putOffMs[i] = clock.elapsed();
            all = all && putOffMs[i] >= 0;
        }
        return all;
    }, 15000);
    for (size_t i = 0; i < callers.size(); ++i) {
        EXPECT_GE(putOffMs[i], 0) << cases[i].what << ": put off";
        EXPECT_GE(putOffMs[i], 1500) << cases[i].what << ": not before a caller's own wait is over";
    }
    EXPECT_TRUE(Listening()) << "and the channel still answers";
}

TEST_F(InstanceTest, AcceptWithoutDescriptorsKeepsTheSocket) {
#if defined(__SANITIZE_ADDRESS__)
    // Its dynamic-type check opens a pipe to look at memory, and in a process with no
    // descriptor left takes every object for a stranger and ends the program.
    GTEST_SKIP() << "a copy without descriptors cannot run under the sanitizer; the optimised build tries it";
#endif
    paneltest::FakeBoard board("quiet");
    ASSERT_GT(board.Port(), 0);
    QProcess* a = Start();
    ASSERT_TRUE(Listening()) << a->readAllStandardError().toStdString();
    // The limit at the lowest free descriptor: the next one the running copy opens fails.
    // A descriptor it was just closing may free a lower one: then once more.
    TSingleInstance asker(home.path(), nullptr, "norva");
    rlimit old{};
    bool full = false;
    for (int i = 0; i < 10 && !full; ++i) {
        const std::set<int> fds = OpenDescriptors(a->processId());
        int lowestFree = 0;
        while (fds.count(lowestFree)) ++lowestFree;
        const rlimit before = SetDescriptorLimit(a->processId(), static_cast<rlim_t>(lowestFree));
        if (i == 0) old = before;
        full = !asker.Ask("QUERY", {}, 1000);
    }
    ASSERT_TRUE(full) << "no descriptor to take the question with";
    EXPECT_TRUE(QFileInfo::exists(SocketName())) << "the socket stays";

    ASSERT_EQ(prlimit(static_cast<pid_t>(a->processId()), RLIMIT_NOFILE, &old, nullptr), 0);
    EXPECT_TRUE(Listening(10000)) << "answers again once descriptors are free: " << a->readAllStandardError().toStdString();
    QProcess* b = Start({QStringLiteral("telnet://127.0.0.1:%1/").arg(board.Port())});
    EXPECT_EQ(Finish(b), 0) << "handed over, not a second copy";
    EXPECT_TRUE(WaitConnects(board, 1));
}
