#pragma once

#include "imsdk/nim_message_records.h"

#include <QList>
#include <QString>
#include <map>

namespace orvane {

class ServiceStore;

// The collection of every account: one item per saved message.
class ServiceCollections
{
public:
    // Loads the store's collections; null keeps them in memory only.
    explicit ServiceCollections(ServiceStore *store = nullptr);

    // Adds the item, or answers the item that already holds the unique id.
    NimCollection add(const QString &account, const NimAddCollectionParams &params, qint64 nowMs);
    QList<NimCollection> list(const QString &account) const;

private:
    ServiceStore *store_;
    std::map<QString, QList<NimCollection>> byAccount_;
    qint64 nextId_ = 1;
};

} // namespace orvane
