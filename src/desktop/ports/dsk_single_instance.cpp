#include "desktop/ports/dsk_single_instance.h"

#include <QDir>
#include <QFileInfo>
#include <QLockFile>
#include <QStandardPaths>

namespace orvane {

namespace {

QString userLockFolder()
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty())
        return runtime;
    return QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
}

} // namespace

DskLockedSingleInstance::DskLockedSingleInstance(QString folder, QString name)
    : folder_(std::move(folder)), name_(std::move(name))
{
}

DskLockedSingleInstance::~DskLockedSingleInstance() = default;

QString DskLockedSingleInstance::lockPath() const
{
    const QString folder = folder_.isEmpty() ? userLockFolder() : folder_;
    return QDir(folder).filePath(name_ + QStringLiteral(".instance.lock"));
}

QCoro::Task<bool> DskLockedSingleInstance::acquire()
{
    if (!takeFlag())
        co_return false;
    const QString path = lockPath();
    QDir().mkpath(QFileInfo(path).absolutePath());
    auto lock = std::make_unique<QLockFile>(path);
    // A lock left by a process that has died is taken over (QLockFile checks the holder's id).
    if (!lock->tryLock(0))
        co_return false;
    lock_ = std::move(lock);
    co_return true;
}

} // namespace orvane
