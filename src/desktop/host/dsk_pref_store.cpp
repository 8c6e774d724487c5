/*
 * Keeps text preferences in secure storage, hiding its failures, or in a map, and cuts the folder
 * part from a path.
 */
#include "desktop/host/dsk_pref_store.h"

#include "platform/secure_storage.h"

#include <algorithm>

namespace orvane {

QCoro::Task<std::optional<QString>> DskSecurePrefStore::read(QString key)
{
    // Copied into the coroutine frame, so the body does not touch this object after it resumes.
    SecureStorage *storage = storage_;
    try {
        co_return co_await storage->read(key);
    } catch (...) {
        co_return std::nullopt;
    }
}

QCoro::Task<void> DskSecurePrefStore::write(QString key, QString value)
{
    SecureStorage *storage = storage_;
    try {
        co_await storage->write(key, value);
    } catch (...) {
        // A preference that could not be kept falls back to its default next time.
    }
}

QCoro::Task<std::optional<QString>> DskMemoryPrefStore::read(QString key)
{
    const auto found = values_.constFind(key);
    if (found == values_.constEnd())
        co_return std::nullopt;
    co_return QString(*found);
}

QCoro::Task<void> DskMemoryPrefStore::write(QString key, QString value)
{
    values_.insert(key, value);
    co_return;
}

std::optional<QString> dskParentDirectory(const QString &path)
{
    const QString trimmed = path.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    // The later separator wins in a mixed path: "a/b\c" is cut at index 3 and gives "a/b". A lone
    // leading one is no cut, so "/data" stays whole.
    const qsizetype slash = std::max(trimmed.lastIndexOf(u'/'), trimmed.lastIndexOf(u'\\'));
    if (slash > 0)
        return trimmed.left(slash);
    return trimmed;
}

} // namespace orvane
