#pragma once

#include <QCoro/QCoroTask>
#include <QMap>
#include <QSet>
#include <QString>
#include <memory>
#include <optional>

namespace orvane {

class AccountTextStore;
class SecureStorage;

// The brand's storage prefix and ".friend_consent".
QString friendConsentKeyPrefix();
// The prefix, "." and the trimmed account id, or "guest" when there is none.
QString friendConsentStorageKey(const std::optional<QString> &accid);

// A peer worth keeping: 1 to 128 of A-Z, a-z, 0-9 and _ . : @ - once trimmed.
bool isConsentAccid(const QString &peer);
// The valid peers, trimmed, sorted by code unit and joined with ",".
QString encodeConsentAccids(const QSet<QString> &peers);
// The valid parts between the commas, trimmed; nothing stored gives an empty set.
QSet<QString> decodeConsentAccids(const std::optional<QString> &text);

// The peers whose friend requests ended (rejected, or gone), kept per account so that they
// are not watched again.
class FriendConsentEndStore
{
public:
    virtual ~FriendConsentEndStore() = default;
    // Fails when the storage cannot be read.
    virtual QCoro::Task<QSet<QString>> load(std::optional<QString> accid) = 0;
    // Fails when the storage cannot be written; a later save never lands before an earlier one.
    virtual QCoro::Task<void> save(std::optional<QString> accid, QSet<QString> peers) = 0;
};

class IoFriendConsentEndStore final : public FriendConsentEndStore
{
public:
    explicit IoFriendConsentEndStore(std::shared_ptr<SecureStorage> storage);

    QCoro::Task<QSet<QString>> load(std::optional<QString> accid) override;
    QCoro::Task<void> save(std::optional<QString> accid, QSet<QString> peers) override;

private:
    std::shared_ptr<AccountTextStore> texts_;
};

// The same keys and values in memory, for a run whose storage failed.
class MemoryFriendConsentEndStore final : public FriendConsentEndStore
{
public:
    QCoro::Task<QSet<QString>> load(std::optional<QString> accid) override;
    QCoro::Task<void> save(std::optional<QString> accid, QSet<QString> peers) override;

    const QMap<QString, QSet<QString>> &peersByKey() const { return peers_; }

private:
    QMap<QString, QSet<QString>> peers_;
};

std::shared_ptr<FriendConsentEndStore> createFriendConsentEndStore();
std::shared_ptr<FriendConsentEndStore> createFriendConsentEndStore(std::shared_ptr<SecureStorage> storage);

} // namespace orvane
