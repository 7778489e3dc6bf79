// Platform layer: one running program per program folder and user; single-instance lock and local-socket request.
#include "platform/singleinstance/singleinstance.h"

#include <sys/socket.h>
#include <unistd.h>

#include <QCryptographicHash>
#include <QDir>
#include <QLocalSocket>

namespace norva {

namespace {
constexpr char kRequest[] = "import\n";

// Whether the peer of a connected local socket runs as this user.
bool SameUser(qintptr fd) {
    ucred cred{};
    socklen_t len = sizeof cred;
    return getsockopt(static_cast<int>(fd), SOL_SOCKET, SO_PEERCRED, &cred, &len) == 0 && cred.uid == getuid();
}
}  // namespace

TSingleInstance::TSingleInstance(const QString& programFolder, QObject* parent)
    : QObject(parent), folder_(programFolder) {
    server_.setSocketOptions(QLocalServer::UserAccessOption);
    connect(&server_, &QLocalServer::newConnection, this, &TSingleInstance::Accept);
}

TSingleInstance::~TSingleInstance() = default;

QString TSingleInstance::ServerName(const QString& programFolder) {
    QByteArray hash = QCryptographicHash::hash(QDir(programFolder).absolutePath().toUtf8(), QCryptographicHash::Sha1);
    QString name = QString("zendrix-%1-%2").arg(getuid()).arg(QString::fromLatin1(hash.toHex().left(16)));
    QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QDir(QString::fromLocal8Bit(runtime)).exists())
        return QString::fromLocal8Bit(runtime) + "/" + name;
    return name;
}

bool TSingleInstance::Acquire() {
    lock_ = std::make_unique<QLockFile>(QDir(folder_).filePath("zendrix.lock"));
    lock_->setStaleLockTime(0);  // a lock whose process is gone is taken over
    if (!lock_->tryLock(0)) {
        lock_.reset();
        return false;
    }
    QString name = ServerName(folder_);
    QLocalServer::removeServer(name);
    server_.listen(name);  // without the socket the lock alone still keeps a second viewer out
    return true;
}

bool TSingleInstance::NotifyRunning(int timeoutMs) {
    QLocalSocket socket;
    socket.connectToServer(ServerName(folder_));
    if (!socket.waitForConnected(timeoutMs)) return false;
    socket.write(kRequest);
    if (!socket.waitForBytesWritten(timeoutMs)) return false;
    socket.waitForReadyRead(timeoutMs);  // the running viewer answers once it took the request
    return true;
}

void TSingleInstance::Accept() {
    while (QLocalSocket* s = server_.nextPendingConnection()) {
        connect(s, &QLocalSocket::disconnected, s, &QObject::deleteLater);
        if (!SameUser(s->socketDescriptor())) {
            s->abort();
            continue;
        }
        connect(s, &QLocalSocket::readyRead, this, [this, s] {
            if (!s->canReadLine()) return;
            QByteArray line = s->readLine(64);
            if (line == kRequest) {
                s->write("ok\n");
                s->flush();
                if (OnRequest) OnRequest();
            }
            s->disconnectFromServer();
        });
    }
}

}  // namespace norva
