#include "desktop/notify/dsk_notification_service.h"

#include "core/async/deadline.h"
#include "core/async/one_shot.h"
#include "core/async/wait_scope.h"
#include "core/base/time_source.h"
#include "desktop/notify/dsk_toast_text.h"
#include "platform/notify_permission.h"

#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QStringList>
#include <optional>

namespace orvane {

namespace {

const QString kNotifyService = QStringLiteral("org.freedesktop.Notifications");
const QString kNotifyPath = QStringLiteral("/org/freedesktop/Notifications");

// Whose signals count: on a message bus only the service's current owner; a direct peer
// connection (no bus in between) has nobody else who could send them.
QString signalSender(const QDBusConnection &bus)
{
    return bus.interface() ? kNotifyService : QString();
}

QDBusMessage notifyCall(const QString &method)
{
    return QDBusMessage::createMethodCall(kNotifyService, kNotifyPath, kNotifyService, method);
}

// The reply to one call; a failed call yields an error message rather than throwing. Fails
// with AbandonedError when the service goes before the answer.
QCoro::Task<QDBusMessage> callBus(QDBusConnection bus, QDBusMessage message, OneShot answered)
{
    auto watcher = std::make_unique<QDBusPendingCallWatcher>(bus.asyncCall(message));
    if (!watcher->isFinished()) {
        QObject::connect(watcher.get(), &QDBusPendingCallWatcher::finished, [answered]() mutable { answered.settle(); });
        co_await answered;
    }
    co_return watcher->reply();
}

} // namespace

struct DskDesktopNotificationService::State
{
    State(QDBusConnection connection, std::shared_ptr<NotifyPermissionPort> port)
        : bus(std::move(connection)), permission(std::move(port))
    {
    }

    QDBusConnection bus;
    std::shared_ptr<NotifyPermissionPort> permission;
    std::optional<bool> bodyMarkup; // asked once per service
    WaitScope waits;                // closed with the service: a call never answered ends then
    // Gone with the service: a delivery that outlives it remembers nothing.
    std::unique_ptr<DskNoticeClicks> clicks;
};

DskDesktopNotificationService::DskDesktopNotificationService(QDBusConnection bus, DskNoticeClicks::Handler onClick)
    : DskDesktopNotificationService(std::move(bus), systemTimers(), std::move(onClick))
{
}

DskDesktopNotificationService::DskDesktopNotificationService(QDBusConnection bus, TimerSource &timers,
                                                             DskNoticeClicks::Handler onClick,
                                                             std::shared_ptr<NotifyPermissionPort> permission)
    : state_(std::make_shared<State>(bus, permission ? std::move(permission) : std::make_shared<IoNotifyPermission>(bus))),
      timers_(&timers)
{
    if (!onClick)
        return;
    state_->clicks = std::make_unique<DskNoticeClicks>(std::move(onClick));
    if (!state_->bus.isConnected())
        return;
    const QString sender = signalSender(state_->bus);
    DskNoticeClicks *clicks = state_->clicks.get();
    state_->bus.connect(sender, kNotifyPath, kNotifyService, QStringLiteral("ActionInvoked"), clicks,
                        SLOT(onActionInvoked(uint, QString)));
    state_->bus.connect(sender, kNotifyPath, kNotifyService, QStringLiteral("NotificationClosed"), clicks,
                        SLOT(onClosed(uint, uint)));
}

DskDesktopNotificationService::~DskDesktopNotificationService()
{
    state_->waits.close();
    if (DskNoticeClicks *clicks = state_->clicks.get(); clicks && state_->bus.isConnected()) {
        const QString sender = signalSender(state_->bus);
        state_->bus.disconnect(sender, kNotifyPath, kNotifyService, QStringLiteral("ActionInvoked"), clicks,
                               SLOT(onActionInvoked(uint, QString)));
        state_->bus.disconnect(sender, kNotifyPath, kNotifyService, QStringLiteral("NotificationClosed"), clicks,
                               SLOT(onClosed(uint, uint)));
    }
    state_->clicks.reset();
}

DskNoticeClicks *DskDesktopNotificationService::clicks() const { return state_->clicks.get(); }

QCoro::Task<void> DskDesktopNotificationService::show(DskNotice notice)
{
    std::shared_ptr<State> state = state_;
    TimerSource *timers = timers_;
    if (!state->bus.isConnected())
        co_return;
    try {
        // Past the limit the delivery runs on by itself, owning its state.
        co_await withTimeout(deliver(state, std::move(notice)), kLimit, {}, *timers);
    } catch (...) {
        // Not shown: nothing to tell anyone.
    }
}

QCoro::Task<void> DskDesktopNotificationService::deliver(std::shared_ptr<State> state, DskNotice notice)
{
    if (co_await state->permission->check() != NotifyPermission::granted)
        co_return;
    if (!state->bodyMarkup) {
        const QDBusMessage caps =
            co_await callBus(state->bus, notifyCall(QStringLiteral("GetCapabilities")), state->waits.open());
        if (caps.type() == QDBusMessage::ErrorMessage)
            co_return; // no notification service on this desktop
        const QStringList capabilities = caps.arguments().value(0).toStringList();
        state->bodyMarkup = capabilities.contains(QStringLiteral("body-markup"));
    }
    const DskToastRequest request = buildDskToast(notice, *state->bodyMarkup);
    // Only a notice whose click leads somewhere offers one.
    const bool clickable = state->clicks && !notice.tap.isEmpty();
    const QStringList actions = clickable ? QStringList{DskNoticeClicks::kDefaultAction, QString()} : QStringList();
    QDBusMessage call = notifyCall(QStringLiteral("Notify"));
    call << QCoreApplication::applicationName() << uint(0) << QString() << request.summary << request.body << actions
         << request.hints << request.expireTimeout;
    const QDBusMessage reply = co_await callBus(state->bus, call, state->waits.open());
    if (!clickable || !state->clicks || reply.type() != QDBusMessage::ReplyMessage)
        co_return;
    if (const uint id = reply.arguments().value(0).toUInt(); id != 0)
        state->clicks->remember(id, std::move(notice.tap));
}

} // namespace orvane
