/*
 * Keeps a list of saved items for each account and numbers them from one counter that all accounts
 * share. Loading rebuilds the lists and moves the counter past every id in use; adding then
 * appends to the account's list and writes both the item and the counter.
 */
#include "imsdk_service/service_collections.h"

#include "imsdk_service/service_store.h"
#include "imsdk_wire/wire_codec.h"

#include <algorithm>

namespace orvane {

ServiceCollections::ServiceCollections(ServiceStore *store) : store_(store)
{
    if (!store_)
        return;
    for (const ServiceStore::Record &record : store_->load(StoreKind::Collection)) {
        QString account;
        NimCollection item;
        if (!wireMember(record.body, "account", account) || !wireMember(record.body, "item", item)
            || item.collectionId != record.id)
            store_->refuse(StoreKind::Collection, record.id);
        byAccount_[account].append(item);
        // With ids 3 and 7 loaded the next is 8, in whatever order they come.
        nextId_ = std::max(nextId_, item.collectionId.toLongLong() + 1);
    }
    // The stored counter wins when it is higher, so an id once given out is not used again even if
    // its record is gone.
    nextId_ = std::max(nextId_, store_->counter(StoreCounter::NextCollectionId).value_or(0));
}

NimCollection ServiceCollections::add(const QString &account, const NimAddCollectionParams &params, qint64 nowMs)
{
    QList<NimCollection> &items = byAccount_[account];
    // Only this account's items are searched. A repeat answers the first item with its old data
    // and times and writes nothing; without a unique id, each call adds a new item.
    if (params.uniqueId && !params.uniqueId->isEmpty()) {
        for (const NimCollection &item : items) {
            if (item.uniqueId == params.uniqueId)
                return item;
        }
    }
    NimCollection item;
    item.collectionId = QString::number(nextId_++);
    item.collectionType = params.collectionType;
    item.collectionData = params.collectionData;
    item.uniqueId = params.uniqueId;
    item.serverExtension = params.serverExtension;
    item.createTime = nowMs;
    item.updateTime = nowMs;
    items.append(item);
    if (store_) {
        store_->put(StoreKind::Collection, item.collectionId, Json{{"account", utf8(account)}, {"item", toWire(item)}});
        store_->setCounter(StoreCounter::NextCollectionId, nextId_);
    }
    return item;
}

QList<NimCollection> ServiceCollections::list(const QString &account) const
{
    auto it = byAccount_.find(account);
    return it == byAccount_.end() ? QList<NimCollection>() : it->second;
}

} // namespace orvane
