#pragma once

#include <QCoro/QCoroTask>
#include <QSet>
#include <QString>
#include <memory>
#include <optional>

namespace orvane {

class AccountTextStore;
class SecureStorage;

// "<prefix>.stale_team.<account id>", "guest" for an empty id.
QString staleTeamStorageKey(const QString &accountId);

// Whether the trimmed text is 1 to 128 letters, digits or "_", ".", ":", "@", "-".
bool isStaleTeamId(const QString &text);

// The valid ids, sorted, joined by ","; an empty set is an empty text.
QString encodeStaleTeamIds(const QSet<QString> &ids);
// The trimmed valid pieces between commas; an absent or blank text is the empty set.
QSet<QString> decodeStaleTeamIds(const std::optional<QString> &text);

// Where the stale-team set of each account is kept. Both calls may fail.
class StaleTeamConversationStore
{
public:
    virtual ~StaleTeamConversationStore() = default;
    virtual QCoro::Task<QSet<QString>> load(QString accountId) = 0;
    virtual QCoro::Task<void> save(QString accountId, QSet<QString> ids) = 0;
};

class IoStaleTeamConversationStore final : public StaleTeamConversationStore
{
public:
    explicit IoStaleTeamConversationStore(std::shared_ptr<SecureStorage> storage);
    QCoro::Task<QSet<QString>> load(QString accountId) override;
    QCoro::Task<void> save(QString accountId, QSet<QString> ids) override;

private:
    std::shared_ptr<AccountTextStore> texts_;
};

std::shared_ptr<StaleTeamConversationStore> createStaleTeamConversationStore();
std::shared_ptr<StaleTeamConversationStore> createStaleTeamConversationStore(std::shared_ptr<SecureStorage> storage);

} // namespace orvane
