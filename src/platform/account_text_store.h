#pragma once

#include <QCoro/QCoroTask>
#include <QMap>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

namespace orvane {

class SecureStorage;
class StoreWriteChain;

// One text per account, for the stores that encode their own state (each under its own key,
// see accountStoreKey). Both calls may fail; the owners cope, or use the two helpers below.
class AccountTextStore
{
public:
    using KeyOf = std::function<QString(const QString &accountId)>;

    virtual ~AccountTextStore() = default;
    virtual QCoro::Task<std::optional<QString>> load(QString accountId) = 0;
    virtual QCoro::Task<void> save(QString accountId, QString text) = 0;
};

// The texts in the platform's secure storage, under the key the owner names. Writes run one
// after another, so an older text never lands after a newer one.
class SecureAccountTextStore final : public AccountTextStore
{
public:
    SecureAccountTextStore(std::shared_ptr<SecureStorage> storage, KeyOf keyOf);
    ~SecureAccountTextStore() override;

    QCoro::Task<std::optional<QString>> load(QString accountId) override;
    QCoro::Task<void> save(QString accountId, QString text) override;

private:
    std::shared_ptr<SecureStorage> storage_;
    KeyOf keyOf_;
    std::unique_ptr<StoreWriteChain> writes_;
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

// For stores that never fail their callers: a failed read is no text; a failed write is
// logged as "<what> write failed: …" and dropped.
QCoro::Task<std::optional<QString>> loadAccountTextOrNone(std::shared_ptr<AccountTextStore> store, QString accountId);
QCoro::Task<void> saveAccountTextOrLog(std::shared_ptr<AccountTextStore> store, QString accountId, QString text,
                                       QString what);

} // namespace orvane
