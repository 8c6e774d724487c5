#pragma once

#include "im/stores/notify_user_settings.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <memory>

namespace orvane {

class SecureStorage;
class StoreWriteChain;

// "<prefix>.notify_user_settings": one value for the whole installation.
QString notifyUserSettingsKey();

// The notification preferences of the installation, read once and then kept in memory;
// listeners hear every change. A failed or unreadable read leaves the defaults; a failed
// write keeps the settings in memory.
class NotifyUserSettingsStore : public QObject
{
    Q_OBJECT
public:
    static NotifyUserSettingsStore &instance();
    // The storage the process-wide store keeps its settings in: the engine's, set once at
    // start-up before any page reads them (the program's default storage when never set).
    static void useProcessStorage(std::shared_ptr<SecureStorage> storage);

    explicit NotifyUserSettingsStore(std::shared_ptr<SecureStorage> storage);
    ~NotifyUserSettingsStore() override;

    // Reads the stored settings on the first call only; gives the current settings.
    QCoro::Task<NotifyUserSettings> load();
    // Publishes the settings at once, then writes them (after any earlier write).
    QCoro::Task<void> update(NotifyUserSettings settings);

    const NotifyUserSettings &settings() const { return settings_; }
    bool loaded() const { return loaded_; }

Q_SIGNALS:
    void changed();

private:
    QCoro::Task<void> writeSettings(const NotifyUserSettings &settings);

    std::shared_ptr<SecureStorage> storage_;
    std::unique_ptr<StoreWriteChain> writes_;
    NotifyUserSettings settings_;
    bool loaded_ = false;
};

} // namespace orvane
