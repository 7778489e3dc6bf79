// Platform layer: one running program per program folder and user; single-instance lock and local-socket request.
#include "platform/singleinstance/singleinstance.h"

#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLocalSocket>
#include <QTimer>

namespace norva {

namespace {
// The fixed request that NotifyRunning sends. Serve answers any buffer that starts with it with
// "ok\n" and calls OnRequest.
constexpr char kImport[] = "import\n";
// The longest header line, before its newline, that Ask or Serve accepts. Anything longer makes
// Ask give up and Serve abort the connection.
constexpr int kMaxHeader = 64;

// Whether the peer of a connected local socket runs as this user.
bool SameUser(qintptr fd) {
    ucred cred{};
    socklen_t len = sizeof cred;
    // SO_PEERCRED reports the peer process's credentials on this Linux socket. A failing
    // getsockopt counts as a different user.
    return getsockopt(static_cast<int>(fd), SOL_SOCKET, SO_PEERCRED, &cred, &len) == 0 && cred.uid == getuid();
}

// A folder only this user can enter: ours, a folder, no rights for group or others.
bool PrivateFolder(const QByteArray& path) {
    struct stat st {};
    // lstat does not follow links, so a symbolic link at the path fails the S_ISDIR test.
    if (lstat(path.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != getuid()) return false;
    // Any group or other rights are removed with chmod to 0700. A folder whose mode cannot be
    // changed is refused.
    if ((st.st_mode & 077) != 0 && chmod(path.constData(), 0700) != 0) return false;
    return true;
}
}  // namespace

TSingleInstance::TSingleInstance(const QString& programFolder, QObject* parent, const QString& program)
    : QObject(parent), folder_(programFolder), program_(program) {
    // The listener hands each accepted descriptor, and its ownership, to Accept.
    listener_.OnAccepted = [this](int fd) { Accept(fd); };
}

TSingleInstance::~TSingleInstance() = default;

namespace {
bool HaveRuntimeFolder(QString* path) {
    // XDG_RUNTIME_DIR is used only when it is set and names a folder that exists. Otherwise *path
    // is left untouched.
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    if (runtime.isEmpty() || !QDir(QString::fromLocal8Bit(runtime)).exists()) return false;
    *path = QString::fromLocal8Bit(runtime);
    return true;
}
QByteArray OwnTempFolder() {
    // One folder per user id, in the temporary folder: with uid 1000 it ends in "/norva-1000".
    return QFile::encodeName(QDir::tempPath()) + "/norva-" + QByteArray::number(getuid());
}
}  // namespace

QString TSingleInstance::SocketFolder() {
    QString runtime;
    if (HaveRuntimeFolder(&runtime)) return runtime;
    // A shared temporary folder is anyone's: the socket goes into a folder of our own.
    const QByteArray own = OwnTempFolder();
    // EEXIST is allowed because the folder may remain from an earlier run. Whatever is at that
    // name is then checked by PrivateFolder.
    if (mkdir(own.constData(), 0700) != 0 && errno != EEXIST) return {};
    return PrivateFolder(own) ? QFile::decodeName(own) : QString();
}

std::optional<TSingleInstance::TRefusedFolder> TSingleInstance::RefusedSocketFolder() {
    QString runtime;
    // This is nullopt whenever a socket folder can be had. SocketFolder may try mkdir and chmod
    // again here.
    if (HaveRuntimeFolder(&runtime) || !SocketFolder().isEmpty()) return std::nullopt;
    const QByteArray own = OwnTempFolder();
    TRefusedFolder refused;
    refused.Path = QFile::decodeName(own);
    struct stat st {};
    // When lstat fails the owner falls back to our own uid. OwnerName stays empty when the system
    // has no entry for that uid.
    refused.Owner = lstat(own.constData(), &st) == 0 ? st.st_uid : getuid();
    if (const passwd* pw = getpwuid(refused.Owner)) refused.OwnerName = QString::fromLocal8Bit(pw->pw_name);
    return refused;
}

QString TSingleInstance::ServerName(const QString& programFolder, const QString& program) {
    const QString dir = SocketFolder();
    if (dir.isEmpty()) return {};
    QByteArray hash = QCryptographicHash::hash(QDir(programFolder).absolutePath().toUtf8(), QCryptographicHash::Sha1);
    // The name is "<program>-<uid>-<first 16 hex digits of SHA-1 of the folder's absolute path>",
    // so each program folder and user gets a socket of its own.
    return dir + QString("/%1-%2-%3").arg(program).arg(getuid()).arg(QString::fromLatin1(hash.toHex().left(16)));
}

std::string TSingleInstance::LockPath() const {
    return QFile::encodeName(QDir(folder_).filePath(program_ + ".lock")).toStdString();
}

bool TSingleInstance::Acquire() {
    // A copy that ended, however it ended, has let go of its lock.
    lock_ = std::make_unique<TFileLock>(LockPath(), 0);
    // Not getting the lock means another copy holds it. lock_ is cleared so it holds nothing.
    if (!lock_->Held()) {
        lock_.reset();
        return false;
    }
    const QString name = ServerName(folder_, program_);
    // Without the socket the lock alone still keeps a second viewer out.
    if (!name.isEmpty()) listener_.Listen(name);
    return true;
}

// Each of the three waits gets the whole timeoutMs. True is returned once the request is written,
// even if no answer arrives.
bool TSingleInstance::NotifyRunning(int timeoutMs) {
    QLocalSocket socket;
    socket.connectToServer(ServerName(folder_, program_));
    if (!socket.waitForConnected(timeoutMs) || !SameUser(socket.socketDescriptor())) return false;
    socket.write(kImport);
    if (!socket.waitForBytesWritten(timeoutMs)) return false;
    socket.waitForReadyRead(timeoutMs);  // the running viewer answers once it took the request
    return true;
}

bool TSingleInstance::LockStart(int timeoutMs) {
    // This uses the same lock file as Acquire, kept in startLock_ until UnlockStart or
    // destruction.
    startLock_ = std::make_unique<TFileLock>(LockPath(), timeoutMs);
    if (startLock_->Held()) return true;
    startLock_.reset();
    return false;
}

void TSingleInstance::UnlockStart() { startLock_.reset(); }

std::optional<QByteArray> TSingleInstance::Ask(const QByteArray& word, const QByteArray& payload,
                                               int timeoutMs) const {
    const QString name = ServerName(folder_, program_);
    if (name.isEmpty()) return std::nullopt;
    QElapsedTimer clock;
    clock.start();
    // One deadline covers the whole exchange. left() gives the milliseconds remaining, never below
    // 0.
    auto left = [&] { return std::max<qint64>(0, timeoutMs - clock.elapsed()); };
    QLocalSocket socket;
    socket.connectToServer(name);
    if (!socket.waitForConnected(static_cast<int>(left()))) return std::nullopt;
    if (!SameUser(socket.socketDescriptor())) {
        socket.abort();  // someone else's socket on our name: tell it nothing
        return std::nullopt;
    }
    // The request is "word length\npayload": word "open" with payload "abc" is sent as "open
    // 3\nabc".
    socket.write(word + ' ' + QByteArray::number(payload.size()) + '\n' + payload);
    socket.flush();
    QByteArray in;
    while (true) {
        const qsizetype nl = in.indexOf('\n');
        if (nl > kMaxHeader) return std::nullopt;
        if (nl >= 0) {
            bool ok = false;
            const qlonglong n = in.left(nl).toLongLong(&ok);
            if (!ok || n < 0 || n > kMaxPayload) return std::nullopt;
            // The reply is complete once n bytes follow the newline. Any bytes after them are
            // ignored: "2\nokX" yields "ok".
            if (in.size() - nl - 1 >= n) return in.mid(nl + 1, static_cast<qsizetype>(n));
        }
        // The peer has closed and nothing is left to read, so the reply can never complete.
        if (socket.state() != QLocalSocket::ConnectedState && socket.bytesAvailable() == 0) return std::nullopt;
        if (left() == 0) return std::nullopt;
        socket.waitForReadyRead(static_cast<int>(left()));
        in += socket.readAll();
    }
}

bool TSingleInstance::Listen() {
    const QString name = ServerName(folder_, program_);
    // Already listening counts as success. Without a socket folder, and not listening, the result
    // is false.
    if (name.isEmpty() || listener_.IsListening()) return listener_.IsListening();
    {
        // A copy that still runs keeps its name; a socket nobody answers on is left over.
        QLocalSocket probe;
        probe.connectToServer(name);
        // Answering within 100 ms means another copy still owns the name. Only a silent file is
        // replaced by listener_.Listen.
        if (probe.waitForConnected(100)) return false;
    }
    return listener_.Listen(name);
}

void TSingleInstance::Accept(int fd) {
    // A peer of another user is closed without a word being read.
    if (!SameUser(fd)) {
        ::close(fd);
        return;
    }
    auto* s = new QLocalSocket(this);
    if (!s->setSocketDescriptor(fd)) {
        ::close(fd);
        delete s;
        return;
    }
    // Callers that are already destroyed are dropped first. The oldest are then put off until
    // there is room, so at most kMaxCallers stay live.
    callers_.removeIf([](const QPointer<QLocalSocket>& c) { return c.isNull(); });
    while (callers_.size() >= kMaxCallers) PutOff(callers_.takeFirst());
    callers_.append(s);
    connect(s, &QLocalSocket::disconnected, s, &QObject::deleteLater);
    // Each caller has kCallerLimitMs in all. The timer's context is s, so the timer goes away if s
    // is deleted first.
    QTimer::singleShot(kCallerLimitMs, s, [this, s] { PutOff(s); });
    Serve(s);
}

void TSingleInstance::PutOff(QLocalSocket* s) {
    if (!s) return;
    // Cuts s's connections to this object so the Serve handler no longer runs, then drops the
    // connection at once.
    s->disconnect(this);
    s->abort();
    s->deleteLater();
}

void TSingleInstance::Serve(QLocalSocket* s) {
    // The buffer and the answered flag are shared only by this connection's handler.
    auto buffer = std::make_shared<QByteArray>();
    auto done = std::make_shared<bool>(false);
    connect(s, &QLocalSocket::readyRead, this, [this, s, buffer, done] {
        if (*done) {
            // After the one request has been handled, further input is read and discarded.
            s->readAll();
            return;
        }
        *buffer += s->readAll();
        // "import\n" is tested before any header parsing.
        if (buffer->startsWith(kImport)) {
            *done = true;
            s->write("ok\n");
            s->flush();
            if (OnRequest) OnRequest();
            s->disconnectFromServer();
            return;
        }
        const qsizetype nl = buffer->indexOf('\n');
        if (nl < 0) {
            // More than kMaxHeader bytes with no newline yet: the caller is cut off.
            if (buffer->size() > kMaxHeader) s->abort();
            return;
        }
        const QByteArray header = buffer->left(nl);
        const qsizetype blank = header.indexOf(' ');
        bool ok = false;
        // The header is "word n". blank must be above 0, so a header with an empty word, or with
        // no space, fails.
        const qlonglong n = blank > 0 ? header.mid(blank + 1).toLongLong(&ok) : -1;
        if (nl > kMaxHeader || !ok || n < 0 || n > kMaxPayload) {
            s->abort();
            return;
        }
        // Waits for the rest of the payload to arrive.
        if (buffer->size() - nl - 1 < n) return;
        *done = true;
        const QByteArray payload = buffer->mid(nl + 1, static_cast<qsizetype>(n));
        buffer->clear();
        std::optional<QByteArray> answer = OnAsk ? OnAsk(header.left(blank), payload) : std::nullopt;
        if (!answer) return;  // left unanswered: the asker gives up by itself
        s->write(QByteArray::number(answer->size()) + '\n' + *answer);
        s->flush();
        s->disconnectFromServer();
    });
}

}  // namespace norva
