#pragma once

#include "phone/settings/settings_kit.h"

#include <QPointer>
#include <functional>
#include <memory>

namespace orvane {

class CoreClient;
class DskSwitch;
class KeepAliveGateway;
class NotifyUserSettingsStore;
class PushDesktopMutexPort;
class PushDesktopMutexSwitch;
class StoredSwitch;

// What the message notification page and the pages behind it are opened with.
struct MessageNotifyArgs
{
    OvixTheme theme = ovixSnowTheme();
    // Whether the do-not-disturb page offers "后台接收消息".
    bool keepAliveEntry = false;
    std::shared_ptr<CoreClient> core;
    // The session token; empty: no push row.
    QString token;
    std::function<std::shared_ptr<PushDesktopMutexPort>()> pushPort;
    QString brandName;
    std::function<std::unique_ptr<KeepAliveGateway>()> keepAlive;
    // The app-wide stores; the process's own when none (tests hand in their own).
    StoredSwitch *readReceipts = nullptr;
    StoredSwitch *recallNotices = nullptr;
    NotifyUserSettingsStore *notify = nullptr;
};

// "消息通知": read status, recall notices, how notifications look and sound, the do-not-disturb
// periods and whether phones still get pushes while a desktop is online. Every switch is
// stored when it changes.
class MessageNotifyPage final : public SettingsPageFrame
{
public:
    explicit MessageNotifyPage(MessageNotifyArgs args, QWidget *parent = nullptr);
    ~MessageNotifyPage() override;

    PushDesktopMutexSwitch &pushSwitch() const { return *push_; }

protected:
    void fill(QVBoxLayout *column) override;

private:
    void openDnd();

    MessageNotifyArgs args_;
    QPointer<StoredSwitch> readReceipts_;
    QPointer<StoredSwitch> recallNotices_;
    QPointer<NotifyUserSettingsStore> notify_;
    PushDesktopMutexSwitch *push_;
};

} // namespace orvane
