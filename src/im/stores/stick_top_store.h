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

// "<prefix>.stick_top.<account id>", or ".guest" for an empty id.
QString stickTopStorageKey(const QString &accountId);

// The ids in ascending numeric order, joined by ","; an empty set is an empty text.
QString encodeStickTopIds(const QSet<qint64> &ids);
// The distinct whole numbers among the ","-separated pieces; other pieces are skipped.
QSet<qint64> decodeStickTopIds(const std::optional<QString> &text);

// Which conversations (product-server ids) each account has stuck on top. Both calls
// never fail: a failed read is an empty set, a failed write is dropped.
class StickTopStore
{
public:
    virtual ~StickTopStore() = default;
    virtual QCoro::Task<QSet<qint64>> load(QString accountId) = 0;
    virtual QCoro::Task<void> save(QString accountId, QSet<qint64> ids) = 0;
};

// The encoded set under stickTopStorageKey in the secure storage; writes run in order.
class IoStickTopStore final : public StickTopStore
{
public:
    explicit IoStickTopStore(std::shared_ptr<SecureStorage> storage);

    QCoro::Task<QSet<qint64>> load(QString accountId) override;
    QCoro::Task<void> save(QString accountId, QSet<qint64> ids) override;

private:
    std::shared_ptr<AccountTextStore> texts_;
};

// Sets by storage key for the life of the object (screens that were given no store).
class MemoryStickTopStore final : public StickTopStore
{
public:
    QCoro::Task<QSet<qint64>> load(QString accountId) override;
    QCoro::Task<void> save(QString accountId, QSet<qint64> ids) override;

private:
    QMap<QString, QSet<qint64>> sets_;
};

std::shared_ptr<StickTopStore> createStickTopStore();
std::shared_ptr<StickTopStore> createStickTopStore(std::shared_ptr<SecureStorage> storage);

} // namespace orvane
