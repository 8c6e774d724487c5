/*
 * Keeps the notification preferences in memory in front of the secure storage. load fills them
 * from storage once, and update replaces them, signals the change and then queues the write. The
 * loaded_ flag links the two: whichever sets it first decides the settings, so a slow read cannot
 * undo a newer update.
 */
#include "im/stores/notify_user_settings_store.h"

#include "platform/secure_storage.h"
#include "platform/secure_storage_factory.h"
#include "platform/store_key.h"
#include "platform/store_write_chain.h"

#include <QPointer>

namespace orvane {

QString notifyUserSettingsKey() { return storeKey(QStringLiteral("notify_user_settings")); }

namespace {

std::shared_ptr<SecureStorage> &notifyProcessStorage()
{
    static std::shared_ptr<SecureStorage> storage;
    return storage;
}

} // namespace

NotifyUserSettingsStore &NotifyUserSettingsStore::instance()
{
    static NotifyUserSettingsStore *store = new NotifyUserSettingsStore(
        notifyProcessStorage() ? notifyProcessStorage() : defaultSecureStorage()); // lives as long as the process
    return *store;
}

void NotifyUserSettingsStore::useProcessStorage(std::shared_ptr<SecureStorage> storage)
{
    // Set before instance() is called, so a store created by that call already has this storage
    // and the comparison below returns early.
    notifyProcessStorage() = storage;
    NotifyUserSettingsStore &store = instance();
    if (store.storage_ == storage)
        return;
    // What an earlier storage gave no longer counts: the next load reads the new one.
    store.storage_ = std::move(storage);
    store.loaded_ = false;
    store.settings_ = NotifyUserSettings{};
}

NotifyUserSettingsStore::NotifyUserSettingsStore(std::shared_ptr<SecureStorage> storage)
    : storage_(std::move(storage)),
      writes_(std::make_unique<StoreWriteChain>(QStringLiteral("notification settings")))
{
}

NotifyUserSettingsStore::~NotifyUserSettingsStore() = default;

QCoro::Task<NotifyUserSettings> NotifyUserSettingsStore::load()
{
    if (loaded_)
        co_return settings_;
    // The store may be destroyed while the read is suspended. The guarded pointer reveals that,
    // and the local copy of the storage pointer keeps the storage alive until the read ends.
    QPointer<NotifyUserSettingsStore> self(this);
    auto storage = storage_;
    NotifyUserSettings stored;
    try {
        stored = NotifyUserSettings::decode(co_await storage->read(notifyUserSettingsKey()));
    } catch (...) {
        stored = NotifyUserSettings{};
    }
    // Members must not be touched once the store is gone, so the caller gets the local value and
    // no signal is sent.
    if (!self)
        co_return stored;
    // An update that landed while the read was out is newer than what was read.
    if (!loaded_) {
        settings_ = stored;
        loaded_ = true;
    }
    Q_EMIT changed();
    co_return settings_;
}

QCoro::Task<void> NotifyUserSettingsStore::update(NotifyUserSettings settings)
{
    // Both members are set before the signal, so listeners that call settings() or loaded() see
    // the new state.
    settings_ = settings;
    loaded_ = true;
    Q_EMIT changed();
    co_await writeSettings(settings);
}

QCoro::Task<void> NotifyUserSettingsStore::writeSettings(const NotifyUserSettings &settings)
{
    auto storage = storage_;
    // The text is encoded now and captured by value, so a queued write keeps its own settings even
    // if another update follows.
    return writes_->run([storage, text = settings.encode()] {
        return storage->write(notifyUserSettingsKey(), text);
    });
}

} // namespace orvane

#include "moc_notify_user_settings_store.cpp"
