#pragma once

#include "im/read/unread_hold.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <memory>

namespace orvane {

class AccountTextStore;
class SecureStorage;

// "<prefix>.unread_hold": the storage keys of the holds, one per account.
QString unreadHoldKeyPrefix();
// The prefix, "." and the account id, or "guest" for an empty id.
QString unreadHoldStorageKey(const QString &accountId);

// The unread holds of each account, kept across restarts. Both calls never fail: a failed
// or unreadable read gives no holds, a failed write is dropped.
class UnreadHoldStore
{
public:
    virtual ~UnreadHoldStore() = default;
    virtual QCoro::Task<UnreadHoldMap> load(QString accountId) = 0;
    virtual QCoro::Task<void> save(QString accountId, UnreadHoldMap holds) = 0;
};

class IoUnreadHoldStore final : public UnreadHoldStore
{
public:
    explicit IoUnreadHoldStore(std::shared_ptr<SecureStorage> storage);

    QCoro::Task<UnreadHoldMap> load(QString accountId) override;
    // Writes run one after another, so an older map never lands after a newer one.
    QCoro::Task<void> save(QString accountId, UnreadHoldMap holds) override;

private:
    std::shared_ptr<AccountTextStore> texts_;
};

std::shared_ptr<UnreadHoldStore> createUnreadHoldStore();
std::shared_ptr<UnreadHoldStore> createUnreadHoldStore(std::shared_ptr<SecureStorage> storage);

} // namespace orvane
