/*
 * Keeps each account's collections in the order they were added, and answers a repeated unique id
 * with the item already there.
 */
#include "imsdk_standin/service_collections.h"

namespace orvane {

NimCollection ServiceCollections::add(const QString &account, const NimAddCollectionParams &params, qint64 nowMs)
{
    QList<NimCollection> &items = byAccount_[account];
    // A repeat returns the first item unchanged, ignoring the new data and time. Without a unique
    // id, or with an empty one, each call appends.
    if (params.uniqueId && !params.uniqueId->isEmpty()) {
        for (const NimCollection &item : items) {
            if (item.uniqueId == params.uniqueId)
                return item;
        }
    }
    NimCollection item;
    // One counter serves all accounts.
    item.collectionId = QString::number(nextId_++);
    item.collectionType = params.collectionType;
    item.collectionData = params.collectionData;
    item.uniqueId = params.uniqueId;
    item.serverExtension = params.serverExtension;
    item.createTime = nowMs;
    item.updateTime = nowMs;
    items.append(item);
    return item;
}

QList<NimCollection> ServiceCollections::list(const QString &account) const
{
    auto it = byAccount_.find(account);
    return it == byAccount_.end() ? QList<NimCollection>() : it->second;
}

} // namespace orvane
