#pragma once

#include <QCoro/QCoroTask>
#include <QMap>
#include <QString>
#include <optional>

namespace orvane {

class SecureStorage;

// Small text preferences of the desktop settings, by key. Never fails towards the caller.
class DskPrefStore
{
public:
    virtual ~DskPrefStore() = default;
    virtual QCoro::Task<std::optional<QString>> read(QString key) = 0;
    virtual QCoro::Task<void> write(QString key, QString value) = 0;
};

// Kept in the secure storage under the key itself; storage failures read as none and
// writes that fail are dropped. The storage must outlive the store's calls.
class DskSecurePrefStore final : public DskPrefStore
{
public:
    explicit DskSecurePrefStore(SecureStorage &storage) : storage_(&storage) {}
    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<void> write(QString key, QString value) override;

private:
    SecureStorage *storage_;
};

// Kept for the life of the object: off the desktop host and where no store is given.
class DskMemoryPrefStore final : public DskPrefStore
{
public:
    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<void> write(QString key, QString value) override;

private:
    QMap<QString, QString> values_;
};

// The folder part of a path (slashes or backslashes); the path itself without a separator
// past its first character; none for a blank path.
std::optional<QString> dskParentDirectory(const QString &path);

} // namespace orvane
