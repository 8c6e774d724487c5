#include "desktop/notify/dsk_notification_service.h"

#include "core/async/deadline.h"
#include "core/async/one_shot.h"
#include "core/async/wait_scope.h"
#include "core/base/time_source.h"
#include "desktop/notify/dsk_toast_text.h"

#include <QCoreApplication>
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
    explicit State(QDBusConnection connection) : bus(std::move(connection)) {}

    QDBusConnection bus;
    std::optional<bool> bodyMarkup; // asked once per service
    WaitScope waits;                // closed with the service: a call never answered ends then
};

DskDesktopNotificationService::DskDesktopNotificationService(QDBusConnection bus)
    : DskDesktopNotificationService(std::move(bus), systemTimers())
{
}

DskDesktopNotificationService::DskDesktopNotificationService(QDBusConnection bus, TimerSource &timers)
    : state_(std::make_shared<State>(std::move(bus))), timers_(&timers)
{
}

DskDesktopNotificationService::~DskDesktopNotificationService()
{
    state_->waits.close();
}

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
    if (!state->bodyMarkup) {
        const QDBusMessage caps =
            co_await callBus(state->bus, notifyCall(QStringLiteral("GetCapabilities")), state->waits.open());
        if (caps.type() == QDBusMessage::ErrorMessage)
            co_return; // no notification service on this desktop
        const QStringList capabilities = caps.arguments().value(0).toStringList();
        state->bodyMarkup = capabilities.contains(QStringLiteral("body-markup"));
    }
    const DskToastRequest request = buildDskToast(notice, *state->bodyMarkup);
    QDBusMessage call = notifyCall(QStringLiteral("Notify"));
    call << QCoreApplication::applicationName() << uint(0) << QString() << request.summary << request.body << QStringList() << request.hints
         << request.expireTimeout;
    co_await callBus(state->bus, call, state->waits.open());
}

} // namespace orvane
