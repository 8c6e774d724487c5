#pragma once

#include <QCoro/QCoroTask>
#include <QDBusConnection>
#include <functional>
#include <memory>

namespace orvane {

// Whether the system shows our notifications.
enum class NotifyPermission {
    granted,
    permanent,   // refused for good: only the system's settings can change it
    unavailable, // no notification service to show them (a desktop without one, no session bus)
};

// What the screens ask about notifications: the state, whether the one automatic request was
// made, and the way to the system's settings.
class NotifyPermissionPort
{
public:
    virtual ~NotifyPermissionPort() = default;
    virtual QCoro::Task<NotifyPermission> check() = 0;
    virtual QCoro::Task<bool> autoAsked() = 0;
    virtual QCoro::Task<void> openSettings() = 0;
};

// On Linux nobody grants or refuses notifications: they show when a notification service
// (org.freedesktop.Notifications) is running on the session bus, so that is what `check`
// reports. There is no request to make and no settings page to open.
class IoNotifyPermission final : public NotifyPermissionPort
{
public:
    // Whether the notification service is there now; false on any failure.
    using ServiceQuery = std::function<QCoro::Task<bool>()>;

    // Over the session bus, looked up at each check (the port may outlive the application
    // object as the program ends).
    IoNotifyPermission();
    explicit IoNotifyPermission(QDBusConnection bus);
    explicit IoNotifyPermission(ServiceQuery query);

    QCoro::Task<NotifyPermission> check() override;
    QCoro::Task<bool> autoAsked() override;
    QCoro::Task<void> openSettings() override;

private:
    ServiceQuery query_;
};

// Whether org.freedesktop.Notifications has an owner on the bus. On a direct peer connection
// (no bus in between) the peer is the service that was connected to, there while connected.
QCoro::Task<bool> notificationServiceOwned(QDBusConnection bus);

// The program's one permission port over the session bus, made on first use: the phone's
// settings row and the one automatic request read the same state.
std::shared_ptr<NotifyPermissionPort> defaultNotifyPermission();

// The one automatic request, made when the phone's tab shell starts: only when the state is
// neither granted nor refused for good and it was not made before, it opens the settings.
QCoro::Task<void> autoRequestNotifyPermission(std::shared_ptr<NotifyPermissionPort> port = defaultNotifyPermission());

} // namespace orvane
