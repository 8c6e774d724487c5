#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <memory>
#include <optional>

namespace orvane {

class SecureStorage;

// "<prefix>.nim_token.<account id>".
QString nimTokenStorageKey(const QString &accountId);

// The IM tokens the product server issued, by IM account, so that the client can also sign
// in offline.
class NimTokenCache
{
public:
    virtual ~NimTokenCache() = default;

    // The cached token; none when nothing (or an empty text) is stored or the read fails.
    virtual QCoro::Task<std::optional<QString>> load(QString accountId) = 0;
    // Stores a non-empty token (an empty one is ignored). A failed write reaches the caller.
    virtual QCoro::Task<void> save(QString accountId, QString token) = 0;
    // Forgets the account's token. A failed removal reaches the caller.
    virtual QCoro::Task<void> remove(QString accountId) = 0;
};

class IoNimTokenCache final : public NimTokenCache
{
public:
    explicit IoNimTokenCache(std::shared_ptr<SecureStorage> storage);

    QCoro::Task<std::optional<QString>> load(QString accountId) override;
    QCoro::Task<void> save(QString accountId, QString token) override;
    QCoro::Task<void> remove(QString accountId) override;

private:
    std::shared_ptr<SecureStorage> storage_;
};

// Over the program's secure storage.
std::shared_ptr<NimTokenCache> createNimTokenCache();
std::shared_ptr<NimTokenCache> createNimTokenCache(std::shared_ptr<SecureStorage> storage);

} // namespace orvane
