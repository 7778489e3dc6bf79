// Platform layer: the listening local socket.
#include "platform/singleinstance/locallistener.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <QFile>
#include <QSocketNotifier>
#include <QTimer>

namespace norva {

namespace {
// Callers taken per wake-up, so that a flood of them does not starve the event loop.
constexpr int kAcceptsPerWake = 64;
}  // namespace

TLocalListener::TLocalListener(QObject* parent) : QObject(parent) {
    retry_ = new QTimer(this);
    retry_->setSingleShot(true);
    retry_->setInterval(kRetryMs);
    connect(retry_, &QTimer::timeout, this, &TLocalListener::Resume);
}

void TLocalListener::Resume() {
    if (!notifier_) return;
    notifier_->setEnabled(true);
    AcceptPending();
}

TLocalListener::~TLocalListener() { Close(); }

bool TLocalListener::Listen(const QString& path) {
    Close();
    const QByteArray name = QFile::encodeName(path);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    if (name.isEmpty() || name.size() >= static_cast<qsizetype>(sizeof addr.sun_path)) return false;
    std::memcpy(addr.sun_path, name.constData(), static_cast<size_t>(name.size()));
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return false;
    unlink(name.constData());
    struct stat st {};
    // Nobody can connect before listen: the mode is set while the file still refuses callers.
    if (bind(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0 || chmod(name.constData(), 0600) != 0 ||
        lstat(name.constData(), &st) != 0 || listen(fd, SOMAXCONN) != 0) {
        ::close(fd);
        return false;
    }
    fd_ = fd;
    path_ = name;
    device_ = st.st_dev;
    inode_ = st.st_ino;
    notifier_ = new QSocketNotifier(fd_, QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &TLocalListener::AcceptPending);
    return true;
}

void TLocalListener::Close() {
    retry_->stop();
    if (notifier_) {
        notifier_->setEnabled(false);
        delete notifier_;
        notifier_ = nullptr;
    }
    if (fd_ < 0) return;
    ::close(fd_);
    fd_ = -1;
    struct stat st {};
    if (lstat(path_.constData(), &st) == 0 && st.st_dev == device_ && st.st_ino == inode_) unlink(path_.constData());
    path_.clear();
}

void TLocalListener::AcceptPending() {
    for (int i = 0; i < kAcceptsPerWake && fd_ >= 0; ++i) {
        const int c = accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (c >= 0) {
            if (OnAccepted) OnAccepted(c);
            else ::close(c);
            continue;
        }
        if (errno == EINTR || errno == ECONNABORTED || errno == EPROTO) continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) return;
        // Out of descriptors or memory: the queue keeps the callers; the notifier would
        // only wake us again at once, so it rests until the retry.
        if (notifier_) notifier_->setEnabled(false);
        retry_->start();
        return;
    }
}

}  // namespace norva
