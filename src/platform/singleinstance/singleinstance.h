// Platform layer: one running program per program folder and user; single-instance lock and local-socket request.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include "platform/files.h"
#include "platform/singleinstance/locallistener.h"

class QLocalSocket;

namespace norva {

// The running copy of a program listens on a local socket named after the program, the
// user and the program folder. The socket lives in $XDG_RUNTIME_DIR, or, without one, in
// a folder of our own ("<temp>/norva-<uid>", mode 0700, refused when someone else owns
// it). Both ends check that the other runs as the same user.
//
// zendrix: the first viewer on a program folder holds the lock file "zendrix.lock" there
// for its whole run; a later one finds the lock taken, asks the running one to import the
// hand-over file and come to the front, and exits instead of running beside it.
//
// norva: a start asks the running copy questions (a word and a payload, answered with
// bytes) under a short start lock "norva.lock", then listens itself when none took over.
// Wire form of a request: "<word> <length>\n<payload>"; of an answer: "<length>\n<bytes>".
//
// The listening copy serves at most kMaxCallers connections at once (a new caller puts off
// the oldest) and puts off any caller still connected kCallerLimitMs after it came: one
// that sends nothing, or half a request, holds no descriptor for longer than an asker
// waits for its answer.
class TSingleInstance : public QObject {
    Q_OBJECT
public:
    explicit TSingleInstance(const QString& programFolder, QObject* parent = nullptr,
                             const QString& program = QStringLiteral("zendrix"));
    ~TSingleInstance() override;

    // Takes the lock for the run and starts listening. False when another holds it.
    bool Acquire();
    // Asks the running viewer to import and show itself. False when none answered.
    bool NotifyRunning(int timeoutMs = 3000);
    // Called in the running viewer for each request of a later one.
    std::function<void()> OnRequest;

    // The start lock around "ask, then listen" (waits up to timeoutMs); released by
    // Unlock or with the object.
    bool LockStart(int timeoutMs);
    void UnlockStart();
    // One request to the running copy; the answer, or nothing when no copy of this user
    // answered within timeoutMs (a socket held by another user is never written to).
    std::optional<QByteArray> Ask(const QByteArray& word, const QByteArray& payload, int timeoutMs) const;
    // Listens on the name unless a live copy holds it; a socket left by a copy that is
    // gone is removed first. False when not listening.
    bool Listen();
    bool Listening() const { return listener_.IsListening(); }
    // The answer to a request; nothing leaves it unanswered (the asker's wait runs out).
    std::function<std::optional<QByteArray>(const QByteArray& word, const QByteArray& payload)> OnAsk;
    // The longest payload a request may carry.
    static constexpr int kMaxPayload = 64 * 1024;
    // Callers served at once, and how long one may stay (an asker's whole wait).
    static constexpr int kMaxCallers = 16;
    static constexpr int kCallerLimitMs = 2000;

    // The local socket of a program folder (per user and program); empty when there is
    // no safe folder for it.
    static QString ServerName(const QString& programFolder, const QString& program = QStringLiteral("zendrix"));
    // The folder the sockets live in (see above); empty when it is not safe.
    static QString SocketFolder();
    // Why there is no safe folder: the path refused and who owns it (a folder or a file
    // of another user, or one of ours that is no private folder). Nothing when there is one.
    struct TRefusedFolder {
        QString Path;
        uint Owner = 0;        // user id of the path's owner
        QString OwnerName;     // that user's login name, when the system knows it
    };
    static std::optional<TRefusedFolder> RefusedSocketFolder();

private:
    std::string LockPath() const;
    void Accept(int fd);
    void Serve(QLocalSocket* s);
    void PutOff(QLocalSocket* s);

    QString folder_, program_;
    // flock locks on the folder's "<program>.lock": taking one writes nothing to disk (a
    // lock file whose taking is synced costs a start tens of milliseconds on a slow disk).
    std::unique_ptr<TFileLock> lock_, startLock_;
    TLocalListener listener_;
    QList<QPointer<QLocalSocket>> callers_;  // oldest first
};

}  // namespace norva
