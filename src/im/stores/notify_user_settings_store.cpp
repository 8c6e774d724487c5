#include "im/stores/notify_user_settings_store.h"

#include "platform/secure_storage.h"
#include "platform/secure_storage_factory.h"
#include "platform/store_key.h"
#include "platform/store_write_chain.h"

#include <QPointer>

namespace orvane {

QString notifyUserSettingsKey() { return storeKey(QStringLiteral("notify_user_settings")); }

NotifyUserSettingsStore &NotifyUserSettingsStore::instance()
{
    static NotifyUserSettingsStore *store = new NotifyUserSettingsStore(defaultSecureStorage());
    return *store;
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
    QPointer<NotifyUserSettingsStore> self(this);
    auto storage = storage_;
    NotifyUserSettings stored;
    try {
        stored = NotifyUserSettings::decode(co_await storage->read(notifyUserSettingsKey()));
    } catch (...) {
        stored = NotifyUserSettings{};
    }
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
    settings_ = settings;
    loaded_ = true;
    Q_EMIT changed();
    co_await writeSettings(settings);
}

QCoro::Task<void> NotifyUserSettingsStore::writeSettings(const NotifyUserSettings &settings)
{
    auto storage = storage_;
    return writes_->run([storage, text = settings.encode()] {
        return storage->write(notifyUserSettingsKey(), text);
    });
}

} // namespace orvane
