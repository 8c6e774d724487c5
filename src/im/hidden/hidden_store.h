#pragma once

#include "im/hidden/hidden_keys.h"

#include <QCoro/QCoroTask>
#include <QSet>
#include <QString>
#include <memory>

namespace orvane {

class AccountTextStore;
class SecureStorage;

// "<prefix>.hidden_conv" and "<prefix>.hidden_conv_mode": the per-account keys of the hidden
// set and of its storage mode ("." and the account id, or "guest" for an empty id).
QString hiddenConvKeyPrefix();
QString hiddenConvModePrefix();
QString hiddenConvStorageKey(const QString &accountId);
QString hiddenConvModeKey(const QString &accountId);

// The hidden set and storage mode of each account. No call fails: a failed read is an empty
// set or `device`, a failed write is dropped.
class HiddenConversationStore
{
public:
    virtual ~HiddenConversationStore() = default;
    virtual QCoro::Task<QSet<QString>> load(QString accountId) = 0;
    virtual QCoro::Task<void> save(QString accountId, QSet<QString> keys) = 0;
    virtual QCoro::Task<HiddenStorageMode> loadMode(QString accountId) = 0;
    virtual QCoro::Task<void> saveMode(QString accountId, HiddenStorageMode mode) = 0;
};

// Both texts in an account text store each (the platform's secure storage in the program).
class IoHiddenConversationStore final : public HiddenConversationStore
{
public:
    explicit IoHiddenConversationStore(std::shared_ptr<SecureStorage> storage);
    IoHiddenConversationStore(std::shared_ptr<AccountTextStore> keys, std::shared_ptr<AccountTextStore> modes);

    QCoro::Task<QSet<QString>> load(QString accountId) override;
    QCoro::Task<void> save(QString accountId, QSet<QString> keys) override;
    QCoro::Task<HiddenStorageMode> loadMode(QString accountId) override;
    QCoro::Task<void> saveMode(QString accountId, HiddenStorageMode mode) override;

private:
    std::shared_ptr<AccountTextStore> keys_;
    std::shared_ptr<AccountTextStore> modes_;
};

std::shared_ptr<HiddenConversationStore> createHiddenConversationStore();
std::shared_ptr<HiddenConversationStore> createHiddenConversationStore(std::shared_ptr<SecureStorage> storage);

} // namespace orvane
