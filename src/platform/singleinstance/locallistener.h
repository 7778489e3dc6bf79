// Platform layer: a listening local (Unix-domain) socket that outlives failed accepts.
#pragma once

#include <functional>

#include <QByteArray>
#include <QObject>
#include <QString>

class QSocketNotifier;
class QTimer;

namespace norva {

// The socket file is the user's alone (mode 0600, made before anyone can connect). An
// accept that fails for want of descriptors or memory leaves the socket listening: the
// callers wait in the queue and accepting resumes shortly, so a busy moment never hands
// the name to a second copy.
class TLocalListener : public QObject {
    Q_OBJECT
public:
    explicit TLocalListener(QObject* parent = nullptr);
    ~TLocalListener() override;  // Close

    // Listens on the path; a socket file already there is replaced. False when the path
    // is too long or the socket cannot be made.
    bool Listen(const QString& path);
    // Stops listening and removes the socket file, unless another has replaced it since.
    void Close();
    bool IsListening() const { return fd_ >= 0; }

    // Each accepted connection (non-blocking, close-on-exec); the handler owns it.
    std::function<void(int fd)> OnAccepted;

    // The pause before accepting again after a failure for want of resources.
    static constexpr int kRetryMs = 100;

private:
    void AcceptPending();
    void Resume();

    int fd_ = -1;
    QByteArray path_;
    unsigned long device_ = 0, inode_ = 0;  // the socket file this listener made
    QSocketNotifier* notifier_ = nullptr;
    QTimer* retry_ = nullptr;
};

}  // namespace norva
