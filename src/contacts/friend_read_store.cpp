/*
 * Keeps the seen request ids of each account as a small JSON text in secure storage. Saving
 * encodes the set and hands the text to the account text store; loading decodes it leniently, so
 * absent or malformed text reads as nothing seen. The storage key function is given to the text
 * store once, and the account id then selects the entry on each call.
 */
#include "contacts/friend_read_store.h"

#include "contacts/friend_ids.h"
#include "contacts/friend_read_cursor.h"
#include "core/base/json.h"
#include "core/base/json_in.h"
#include "platform/account_text_store.h"
#include "platform/secure_storage_factory.h"
#include "platform/store_key.h"

#include <QList>
#include <algorithm>

namespace orvane {
QString friendReadStorageKey(const QString &accid)
{
    // Not accountStoreKey: the id is taken exactly as given and there is no guest form.
    return storeKey(QStringLiteral("friend_read")) + QLatin1Char('.') + accid;
}

QString encodeFriendRead(const QSet<qint64> &ids)
{
    // A QSet has no stable order; sorting makes equal sets give equal text and puts the smallest
    // ids in front, where the cut below takes them.
    QList<qint64> sorted(ids.cbegin(), ids.cend());
    std::sort(sorted.begin(), sorted.end());
    // For 203 ids the three smallest go. This differs from the cursor, which drops by age of
    // insertion and not by value.
    if (sorted.size() > FriendReadCursor::kCap)
        sorted.remove(0, sorted.size() - FriendReadCursor::kCap);
    Json seen = Json::array();
    for (const qint64 id : std::as_const(sorted))
        seen.push_back(id);
    Json root = Json::object();
    root["seen"] = seen;
    return qs(root.dump());
}

QSet<qint64> decodeFriendRead(const std::optional<QString> &text)
{
    QSet<qint64> ids;
    if (!text || text->isEmpty())
        return ids;
    const std::optional<Json> root = parseJsonIn(*text);
    if (!root || !root->is_object())
        return ids;
    const auto seen = root->find("seen");
    if (seen == root->end() || !seen->is_array())
        return ids;
    // Entries are judged one by one: [5, "7", -1, 5] gives just {5}, and a bad entry does not
    // spoil its neighbours.
    for (const Json &entry : *seen) {
        if (const auto id = friendIdOfJson(entry))
            ids.insert(*id);
    }
    return ids;
}

IoFriendReadStore::IoFriendReadStore(std::shared_ptr<SecureStorage> storage)
    : texts_(std::make_shared<SecureAccountTextStore>(std::move(storage), friendReadStorageKey))
{
}

QCoro::Task<QSet<qint64>> IoFriendReadStore::load(QString accid)
{
    co_return decodeFriendRead(co_await loadAccountTextOrNone(texts_, accid));
}

QCoro::Task<void> IoFriendReadStore::save(QString accid, QSet<qint64> ids)
{
    return saveAccountTextOrLog(texts_, accid, encodeFriendRead(ids), QStringLiteral("friend read"));
}

std::shared_ptr<FriendReadStore> createFriendReadStore(std::shared_ptr<SecureStorage> storage)
{
    return std::make_shared<IoFriendReadStore>(std::move(storage));
}

std::shared_ptr<FriendReadStore> createFriendReadStore()
{
    return createFriendReadStore(defaultSecureStorage());
}

QCoro::Task<void> saveFriendReadIdsDetached(std::shared_ptr<FriendReadStore> store, QString accid, QSet<qint64> ids)
{
    // The store is a by-value parameter, so the coroutine frame keeps it alive until the save has
    // finished.
    co_await store->save(std::move(accid), std::move(ids));
}

} // namespace orvane
