#pragma once

#include "desktop/ports/dsk_service_memory.h"

#include <QString>
#include <chrono>
#include <functional>
#include <memory>

class QLocalServer;
class QLockFile;

namespace orvane {

// The single-instance flag with a lock of the operating system behind it: a lock file in the
// user's runtime folder (XDG_RUNTIME_DIR, the user's own and private; the application-data
// folder where there is none), never in the shared temporary folder where another user could
// plant it. acquire() yields true only the first time in this engine and only when no other
// running process of this user holds the lock; the lock is held until this object goes.
//
// The holder also listens on a local socket beside the lock: a later start of the program
// hands itself over there (handOver()) and the holder raises its window (onRaise).
class DskLockedSingleInstance final : public DskSingleInstanceMemory
{
public:
    // How long a later start waits for the holder to answer.
    static constexpr std::chrono::milliseconds kHandOverLimit{3'000};

    // `folder` empty: the user's runtime folder.
    explicit DskLockedSingleInstance(QString folder = {}, QString name = QStringLiteral("orvane"));
    ~DskLockedSingleInstance() override;

    QCoro::Task<bool> acquire() override;
    QString lockPath() const;
    QString socketPath() const;
    // The last acquire() failed because another running process holds the lock.
    bool heldElsewhere() const { return heldElsewhere_; }

    // What the holder does when a later start hands itself over.
    void onRaise(std::function<void()> raise) { raise_ = std::move(raise); }
    // Asks the holder of the lock to raise its window: true when it said it did.
    QCoro::Task<bool> handOver();

    // Lets go of the lock and the socket (the process is ending).
    void release();

private:
    void listen();
    QString folder() const;

    QString folder_;
    QString name_;
    std::unique_ptr<QLockFile> lock_;
    std::unique_ptr<QLocalServer> server_;
    std::function<void()> raise_;
    bool heldElsewhere_ = false;
};

// The program's lock, one per user profile (named after the profile's data folder, so that
// another profile of the same user runs beside it). A process default because the lock is
// the process's and is claimed before any window or engine exists.
std::shared_ptr<DskLockedSingleInstance> dskProcessInstance();

// Claims the program's lock before a store is read: true when this process is the only one
// of its profile (always off the desktop host); otherwise the running one is asked to raise
// its window and false comes back, and this start should end.
QCoro::Task<bool> dskClaimProgramInstance(std::shared_ptr<DskLockedSingleInstance> instance);

} // namespace orvane
