#pragma once

#include "desktop/ports/dsk_service_memory.h"

#include <QString>
#include <memory>

class QLockFile;

namespace orvane {

// The single-instance flag with a lock of the operating system behind it: a lock file in the
// user's runtime folder (XDG_RUNTIME_DIR, the user's own and private; the application-data
// folder where there is none), never in the shared temporary folder where another user could
// plant it. acquire() yields true only the first time in this engine and only when no other
// running process of this user holds the lock; the lock is held until this object goes.
class DskLockedSingleInstance final : public DskSingleInstanceMemory
{
public:
    // `folder` empty: the user's runtime folder.
    explicit DskLockedSingleInstance(QString folder = {}, QString name = QStringLiteral("orvane"));
    ~DskLockedSingleInstance() override;

    QCoro::Task<bool> acquire() override;
    QString lockPath() const;

private:
    QString folder_;
    QString name_;
    std::unique_ptr<QLockFile> lock_;
};

} // namespace orvane
