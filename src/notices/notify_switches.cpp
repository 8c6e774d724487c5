/*
 * Decides whether an alert may sound, show and carry details. allowance() loads the stored
 * settings and passes them to allowanceFor(), which turns the clock's reading into local time for
 * notifyAllowance(), and that tests the do-not-disturb periods with dndSpanCovers(). No result is
 * kept, so each call judges afresh.
 */
#include "notices/notify_switches.h"

#include "core/base/time_source.h"
#include "im/stores/notify_user_settings_store.h"

#include <QDateTime>

namespace orvane {

namespace {

int minuteOfDay(int hour, int minute) { return hour * 60 + minute; }

} // namespace

bool dndSpanCovers(const NotifyDndSpan &span, QTime at)
{
    const int from = minuteOfDay(span.fromH, span.fromM);
    const int to = minuteOfDay(span.toH, span.toM);
    const int now = minuteOfDay(at.hour(), at.minute());
    if (from == to)
        return true;
    if (from < to)
        return now >= from && now < to;
    // A period past midnight: 22:00 to 07:00 gives 1320 and 420, so 23:30 (1410) and 06:59 (419)
    // are covered while 07:00 (420) is not.
    return now >= from || now < to;
}

NotifyAllowance notifyAllowance(const NotifyUserSettings &settings, QTime localNow)
{
    bool quiet = false;
    // Stored periods count only while dndOn is set, and one covering period is enough.
    if (settings.dndOn) {
        for (const NotifyDndSpan &span : settings.dndSpans())
            quiet = quiet || dndSpanCovers(span, localNow);
    }
    NotifyAllowance allowance;
    allowance.sound = settings.ring && !quiet;
    allowance.notification = !quiet;
    allowance.details = settings.showDetail;
    return allowance;
}

NotifySwitches::NotifySwitches(NotifyUserSettingsStore *store, const Clock *clock) : store_(store), clock_(clock) {}

NotifyUserSettingsStore &NotifySwitches::store() const
{
    return store_ ? *store_ : NotifyUserSettingsStore::instance();
}

const Clock &NotifySwitches::clock() const { return clock_ ? *clock_ : systemClock(); }

QCoro::Task<NotifyAllowance> NotifySwitches::allowance() const
{
    // Copies: the caller's value may be gone when the read ends.
    NotifyUserSettingsStore *store = &this->store();
    const Clock *clock = &this->clock();
    NotifyUserSettings settings;
    try {
        settings = co_await store->load();
    } catch (...) {
        // A failed read counts as the defaults: an alert is worth more than silence by mistake.
    }
    // Judged through a temporary, so no member of this object is read after the wait, and the time
    // is taken once the load has ended.
    co_return NotifySwitches(store, clock).allowanceFor(settings);
}

NotifyAllowance NotifySwitches::allowanceFor(const NotifyUserSettings &settings) const
{
    const QDateTime now = QDateTime::fromMSecsSinceEpoch(clock().nowMicros() / 1000);
    return notifyAllowance(settings, now.toLocalTime().time());
}

} // namespace orvane
