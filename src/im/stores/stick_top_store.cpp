/*
 * Saves and restores the set of stuck conversation ids of each account. One store turns the set
 * into comma-separated text for the secure storage, the other keeps the sets themselves in a map.
 * Both derive the key through stickTopStorageKey, so an account is told apart in the same way in
 * either.
 */
#include "im/stores/stick_top_store.h"

#include "platform/account_text_store.h"
#include "platform/secure_storage_factory.h"
#include "platform/store_key.h"

#include <QStringList>
#include <algorithm>

namespace orvane {

QString stickTopStorageKey(const QString &accountId)
{
    return accountStoreKey(QStringLiteral("stick_top"), accountId);
}

QString encodeStickTopIds(const QSet<qint64> &ids)
{
    // A QSet has no fixed order, so sorting makes equal sets give equal text. The order is
    // numeric: 30 and 4 become "4,30", where sorting as text would put "30" first.
    QList<qint64> sorted(ids.cbegin(), ids.cend());
    std::sort(sorted.begin(), sorted.end());
    QStringList pieces;
    pieces.reserve(sorted.size());
    for (qint64 id : sorted)
        pieces.append(QString::number(id));
    return pieces.join(QLatin1Char(','));
}

QSet<qint64> decodeStickTopIds(const std::optional<QString> &text)
{
    QSet<qint64> ids;
    if (!text || text->trimmed().isEmpty())
        return ids;
    const QStringList pieces = text->split(QLatin1Char(','));
    for (const QString &piece : pieces) {
        bool ok = false;
        // The flag is false for blank, non-numeric or overflowing pieces, so "4,x,, 30,4" gives
        // the set of 4 and 30.
        const qint64 id = piece.trimmed().toLongLong(&ok);
        if (ok)
            ids.insert(id);
    }
    return ids;
}

IoStickTopStore::IoStickTopStore(std::shared_ptr<SecureStorage> storage)
    : texts_(std::make_shared<SecureAccountTextStore>(std::move(storage), stickTopStorageKey))
{
}

QCoro::Task<QSet<qint64>> IoStickTopStore::load(QString accountId)
{
    co_return decodeStickTopIds(co_await loadAccountTextOrNone(texts_, accountId));
}

QCoro::Task<void> IoStickTopStore::save(QString accountId, QSet<qint64> ids)
{
    return saveAccountTextOrLog(texts_, accountId, encodeStickTopIds(ids), QStringLiteral("stick-top"));
}

QCoro::Task<QSet<qint64>> MemoryStickTopStore::load(QString accountId)
{
    // An account that was never saved gets an empty set from value(), without an entry being
    // added.
    co_return sets_.value(stickTopStorageKey(accountId));
}

QCoro::Task<void> MemoryStickTopStore::save(QString accountId, QSet<qint64> ids)
{
    // Replaces the account's whole set; ids are not merged with the earlier ones.
    sets_.insert(stickTopStorageKey(accountId), ids);
    co_return;
}

std::shared_ptr<StickTopStore> createStickTopStore(std::shared_ptr<SecureStorage> storage)
{
    return std::make_shared<IoStickTopStore>(std::move(storage));
}

std::shared_ptr<StickTopStore> createStickTopStore() { return createStickTopStore(defaultSecureStorage()); }

} // namespace orvane
