// Platform layer: one running program per program folder and user (a lock file and a local socket).
#pragma once

#include <functional>
#include <memory>

#include <QLocalServer>
#include <QLockFile>
#include <QObject>
#include <QString>

namespace norva {

// The first viewer on a program folder holds the lock file "zendrix.lock" there and
// listens on a local socket that only its own user can reach. A later one finds the lock
// taken, asks the running one to import the hand-over file and come to the front, and
// exits instead of running beside it (its save would overwrite the other's tree).
class TSingleInstance : public QObject {
    Q_OBJECT
public:
    explicit TSingleInstance(const QString& programFolder, QObject* parent = nullptr);
    ~TSingleInstance() override;

    // Takes the lock and starts listening. False when another viewer holds it.
    bool Acquire();
    // Asks the running viewer to import and show itself. False when none answered.
    bool NotifyRunning(int timeoutMs = 3000);

    // Called in the running viewer for each request of a later one.
    std::function<void()> OnRequest;

    // The local socket name for a program folder (per user).
    static QString ServerName(const QString& programFolder);

private:
    void Accept();

    QString folder_;
    std::unique_ptr<QLockFile> lock_;
    QLocalServer server_;
};

}  // namespace norva
