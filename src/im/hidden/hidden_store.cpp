/*
 * Keeps two texts for each account, one for the set of hidden conversations and one for the
 * storage mode, in separate account text stores. Loads read a text and decode it; saves encode
 * first and hand the text to a helper together with a label. The factory functions at the end
 * build the store over secure storage.
 */
#include "im/hidden/hidden_store.h"

#include "platform/account_text_store.h"
#include "platform/secure_storage_factory.h"
#include "platform/store_key.h"

namespace orvane {

QString hiddenConvKeyPrefix() { return storeKey(QStringLiteral("hidden_conv")); }
QString hiddenConvModePrefix() { return storeKey(QStringLiteral("hidden_conv_mode")); }

QString hiddenConvStorageKey(const QString &accountId)
{
    return accountStoreKey(QStringLiteral("hidden_conv"), accountId);
}

QString hiddenConvModeKey(const QString &accountId)
{
    return accountStoreKey(QStringLiteral("hidden_conv_mode"), accountId);
}

// The storage is copied into both text stores, not moved, since they share it. The key functions
// are what keep the two texts apart.
IoHiddenConversationStore::IoHiddenConversationStore(std::shared_ptr<SecureStorage> storage)
    : IoHiddenConversationStore(std::make_shared<SecureAccountTextStore>(storage, hiddenConvStorageKey),
                                std::make_shared<SecureAccountTextStore>(storage, hiddenConvModeKey))
{
}

IoHiddenConversationStore::IoHiddenConversationStore(std::shared_ptr<AccountTextStore> keys,
                                                     std::shared_ptr<AccountTextStore> modes)
    : keys_(std::move(keys)), modes_(std::move(modes))
{
}

QCoro::Task<QSet<QString>> IoHiddenConversationStore::load(QString accountId)
{
    // The result of the read goes straight to the decoder, which therefore also has to turn a
    // missing text into a set.
    co_return decodeHiddenKeys(co_await loadAccountTextOrNone(keys_, accountId));
}

QCoro::Task<void> IoHiddenConversationStore::save(QString accountId, QSet<QString> keys)
{
    // Not a coroutine: the keys are encoded at once and the helper's task is returned, so later
    // changes to the caller's set do not affect what is written.
    return saveAccountTextOrLog(keys_, accountId, encodeHiddenKeys(keys), QStringLiteral("hidden conversations"));
}

QCoro::Task<HiddenStorageMode> IoHiddenConversationStore::loadMode(QString accountId)
{
    co_return decodeHiddenMode(co_await loadAccountTextOrNone(modes_, accountId));
}

QCoro::Task<void> IoHiddenConversationStore::saveMode(QString accountId, HiddenStorageMode mode)
{
    return saveAccountTextOrLog(modes_, accountId, encodeHiddenMode(mode), QStringLiteral("hidden mode"));
}

std::shared_ptr<HiddenConversationStore> createHiddenConversationStore(std::shared_ptr<SecureStorage> storage)
{
    return std::make_shared<IoHiddenConversationStore>(std::move(storage));
}

std::shared_ptr<HiddenConversationStore> createHiddenConversationStore()
{
    // Passing an argument selects the overload above, so both ways of creation build the same
    // class.
    return createHiddenConversationStore(defaultSecureStorage());
}

} // namespace orvane
