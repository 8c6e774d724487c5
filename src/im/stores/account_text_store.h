#pragma once

#include <QCoro/QCoroTask>
#include <QMap>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

namespace orvane {

class SecureStorage;

// One text per account, for the ledgers and schedules that encode their own state. Both calls
// may fail; the owners cope.
class AccountTextStore
{
public:
    using KeyOf = std::function<QString(const QString &accountId)>;

    virtual ~AccountTextStore() = default;
    virtual QCoro::Task<std::optional<QString>> load(QString accountId) = 0;
    virtual QCoro::Task<void> save(QString accountId, QString text) = 0;
};

// The texts in the platform's secure storage, under the key the owner names.
class SecureAccountTextStore final : public AccountTextStore
{
public:
    SecureAccountTextStore(std::shared_ptr<SecureStorage> storage, KeyOf keyOf);
    QCoro::Task<std::optional<QString>> load(QString accountId) override;
    QCoro::Task<void> save(QString accountId, QString text) override;

private:
    std::shared_ptr<SecureStorage> storage_;
    KeyOf keyOf_;
};

// Texts by storage key for the life of the object.
class MemoryAccountTextStore : public AccountTextStore
{
public:
    explicit MemoryAccountTextStore(KeyOf keyOf);
    QCoro::Task<std::optional<QString>> load(QString accountId) override;
    QCoro::Task<void> save(QString accountId, QString text) override;

    const QMap<QString, QString> &texts() const { return texts_; }

private:
    KeyOf keyOf_;
    QMap<QString, QString> texts_;
};

} // namespace orvane
