/*
 * Finds out over D-Bus whether a notification service is running and presents the answer as a
 * permission state. IoNotifyPermission keeps a query function chosen by its constructor; check()
 * awaits it and maps true to granted and false to unavailable. autoRequestNotifyPermission() works
 * on any port and opens the settings when the state and the port's record of an earlier request
 * allow it.
 */
#include "platform/notify_permission.h"

#include "core/async/one_shot.h"
#include "core/base/debug_log.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>

namespace orvane {

namespace {

const QString kNotificationService = QStringLiteral("org.freedesktop.Notifications");

} // namespace

QCoro::Task<bool> notificationServiceOwned(QDBusConnection bus)
{
    if (!bus.isConnected())
        co_return false;
    if (!bus.interface())
        co_return true; // a peer connection: the peer is the service
    // NameHasOwner asks without starting anything: a service that could be activated but is not
    // running counts as absent.
    QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                                                       QStringLiteral("org.freedesktop.DBus"), QStringLiteral("NameHasOwner"));
    call << kNotificationService;
    // The bus always answers, at the latest with its own time-out error.
    auto watcher = std::make_unique<QDBusPendingCallWatcher>(bus.asyncCall(call));
    if (!watcher->isFinished()) {
        OneShot answered;
        QObject::connect(watcher.get(), &QDBusPendingCallWatcher::finished, [answered]() mutable { answered.settle(); });
        co_await answered;
    }
    const QDBusMessage reply = watcher->reply();
    // An error reply gives false, and so does one without arguments: value(0) of an empty list is
    // an invalid QVariant, which converts to false.
    co_return reply.type() == QDBusMessage::ReplyMessage && reply.arguments().value(0).toBool();
}

IoNotifyPermission::IoNotifyPermission()
    : query_([]() { return notificationServiceOwned(QDBusConnection::sessionBus()); })
{
}

IoNotifyPermission::IoNotifyPermission(QDBusConnection bus)
    : query_([bus]() { return notificationServiceOwned(bus); })
{
}

IoNotifyPermission::IoNotifyPermission(ServiceQuery query) : query_(std::move(query)) {}

QCoro::Task<NotifyPermission> IoNotifyPermission::check()
{
    // Copied: the port may go while the query is out.
    const ServiceQuery query = query_;
    const bool owned = co_await query();
    co_return owned ? NotifyPermission::granted : NotifyPermission::unavailable;
}

// Reporting the request as already made stops autoRequestNotifyPermission() before it reaches
// openSettings().
QCoro::Task<bool> IoNotifyPermission::autoAsked() { co_return true; }

QCoro::Task<void> IoNotifyPermission::openSettings() { co_return; }

std::shared_ptr<NotifyPermissionPort> defaultNotifyPermission()
{
    static const std::shared_ptr<NotifyPermissionPort> port = std::make_shared<IoNotifyPermission>();
    return port;
}

QCoro::Task<void> autoRequestNotifyPermission(std::shared_ptr<NotifyPermissionPort> port)
{
    const NotifyPermission state = co_await port->check();
    const bool asked = co_await port->autoAsked();
    // Of the three states only unavailable gets past this, and then only if asked is false.
    if (state == NotifyPermission::granted || state == NotifyPermission::permanent || asked)
        co_return;
    debugLog(QStringLiteral("==requestNotificationPermission=="));
    co_await port->check();
    co_await port->openSettings();
}

} // namespace orvane
