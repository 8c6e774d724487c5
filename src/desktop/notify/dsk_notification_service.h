#pragma once

#include "desktop/notify/dsk_notice_clicks.h"
#include "desktop/ports/dsk_service_memory.h"

#include <QDBusConnection>
#include <chrono>
#include <memory>

namespace orvane {

class NotifyPermissionPort;
class TimerSource;

// Shows notices through the desktop's notification service (org.freedesktop.Notifications
// on the session bus). Never fails and never waits longer than its limit: without a bus, a
// service or an answer the notice is simply not shown. A notice that carries a tap offers the
// desktop's click on its body; that click hands the tap to `onClick`. Nothing is shown unless
// the notification permission (by default: a service owns the name on this bus) is granted,
// asked once per notice.
class DskDesktopNotificationService final : public DskNotificationMemory
{
public:
    static constexpr std::chrono::milliseconds kLimit{8'000};

    explicit DskDesktopNotificationService(QDBusConnection bus = QDBusConnection::sessionBus(),
                                           DskNoticeClicks::Handler onClick = {});
    DskDesktopNotificationService(QDBusConnection bus, TimerSource &timers, DskNoticeClicks::Handler onClick = {},
                                  std::shared_ptr<NotifyPermissionPort> permission = nullptr);
    ~DskDesktopNotificationService() override;

    QCoro::Task<void> show(DskNotice notice) override;

    // The notices whose click is awaited; none without a click handler.
    DskNoticeClicks *clicks() const;

private:
    struct State;
    static QCoro::Task<void> deliver(std::shared_ptr<State> state, DskNotice notice);

    std::shared_ptr<State> state_;
    TimerSource *timers_;
};

} // namespace orvane
