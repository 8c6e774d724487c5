#pragma once

#include <QCoro/QCoroTask>
#include <QSet>
#include <QString>
#include <memory>
#include <optional>

namespace orvane {

class AccountTextStore;
class SecureStorage;

// "<prefix>.friend_read.<account id as given>"; callers pass a trimmed, non-empty id.
QString friendReadStorageKey(const QString &accid);
// {"seen":[ids ascending]}, at most the 200 largest ids.
QString encodeFriendRead(const QSet<qint64> &ids);
// The positive whole numbers of "seen"; anything unreadable is an empty set.
QSet<qint64> decodeFriendRead(const std::optional<QString> &text);

// The friend-request ids each account has seen, kept between runs. Never fails its callers:
// a failed read is an empty set, a failed write is dropped.
class FriendReadStore
{
public:
    virtual ~FriendReadStore() = default;
    virtual QCoro::Task<QSet<qint64>> load(QString accid) = 0;
    // Callers do not wait; a later save never lands before an earlier one.
    virtual QCoro::Task<void> save(QString accid, QSet<qint64> ids) = 0;
};

class IoFriendReadStore final : public FriendReadStore
{
public:
    explicit IoFriendReadStore(std::shared_ptr<SecureStorage> storage);

    QCoro::Task<QSet<qint64>> load(QString accid) override;
    QCoro::Task<void> save(QString accid, QSet<qint64> ids) override;

private:
    std::shared_ptr<AccountTextStore> texts_;
};

std::shared_ptr<FriendReadStore> createFriendReadStore();
std::shared_ptr<FriendReadStore> createFriendReadStore(std::shared_ptr<SecureStorage> storage);

// The first page of pending received requests both the badge and the desktop's requests read.
inline const QString kFriendRequestsInBox = QStringLiteral("in");
inline const QString kFriendRequestsPending = QStringLiteral("pending");
inline constexpr int kFriendRequestsPageSize = 50;

// Saves the read ids without the caller waiting; holds the store so that the write finishes
// after its owner is gone.
QCoro::Task<void> saveFriendReadIdsDetached(std::shared_ptr<FriendReadStore> store, QString accid, QSet<qint64> ids);

} // namespace orvane
