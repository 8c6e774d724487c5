#pragma once

#include "im/stores/notify_user_settings.h"

#include <QCoro/QCoroTask>
#include <QTime>

namespace orvane {

class Clock;
class NotifyUserSettingsStore;

// What the user's notification switches allow for one alert, right now.
struct NotifyAllowance
{
    bool sound = true;        // "通知响铃", and not inside a do-not-disturb period
    bool notification = true; // not inside a do-not-disturb period
    bool details = true;      // "通知显示消息详情": off names the conversation only

    bool operator==(const NotifyAllowance &) const = default;
};

// Whether a period covers a local wall-clock minute: from its start up to, not including, its
// end; a period whose end comes before its start passes midnight, and one whose start equals
// its end covers the whole day.
bool dndSpanCovers(const NotifyDndSpan &span, QTime at);

// The switches judged at a local wall-clock time. Vibration is not decided here: nothing in
// this program vibrates.
NotifyAllowance notifyAllowance(const NotifyUserSettings &settings, QTime localNow);

// The one rule every face asks before it rings or raises a notification: the stored switches
// judged at the local time of a wall clock. A plain value; null members take the process-wide
// store and the system clock.
class NotifySwitches
{
public:
    NotifySwitches() = default;
    NotifySwitches(NotifyUserSettingsStore *store, const Clock *clock);

    // Reads the settings (once per process; a failed read leaves the defaults) and judges them now.
    QCoro::Task<NotifyAllowance> allowance() const;
    // The given settings judged now.
    NotifyAllowance allowanceFor(const NotifyUserSettings &settings) const;

    NotifyUserSettingsStore &store() const;
    const Clock &clock() const;

private:
    NotifyUserSettingsStore *store_ = nullptr;
    const Clock *clock_ = nullptr;
};

} // namespace orvane
