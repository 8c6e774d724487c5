/*
 * Tests whether an alert may ring, show a notification and show its details, given the user's
 * settings and a time of day. The first test feeds settings and times straight into the rule as a
 * table. The second goes through NotifySwitches, which takes both from a settings store and an
 * injected clock, so a change to either must show in the next answer.
 */
#include "im/stores/notify_user_settings_store.h"
#include "manual_time.h"
#include "notices/notify_switches.h"
#include "platform/memory_secure_storage.h"
#include "run_task.h"

#include <QDate>
#include <QDateTime>
#include <gtest/gtest.h>

namespace orvane {
namespace {

// Builds settings with do-not-disturb on and one main period; further periods are added to it and
// do not replace it.
NotifyUserSettings quietFrom(int fromH, int fromM, int toH, int toM, QList<NotifyDndSpan> more = {})
{
    NotifyUserSettings settings;
    settings.dndOn = true;
    settings.dndFromH = fromH;
    settings.dndFromM = fromM;
    settings.dndToH = toH;
    settings.dndToM = toM;
    settings.moreDndSpans = std::move(more);
    return settings;
}

// One table over the switches: ring, details, and do-not-disturb periods (by day, across
// midnight, start equal to end, further periods, switched off).
TEST(NotifySwitches, RingDetailsAndQuietPeriodsDecideEveryAlert)
{
    NotifyUserSettings silent;
    silent.ring = false;
    NotifyUserSettings plain;
    plain.showDetail = false;
    // Equal start and end would make the whole day quiet, so only the off switch can allow the
    // alert at 12:00.
    NotifyUserSettings quietOff = quietFrom(0, 0, 0, 0);
    quietOff.dndOn = false;
    struct Case
    {
        const char *what;
        NotifyUserSettings settings;
        QTime now;
        NotifyAllowance allowed;
    };
    // The flags stand for sound, notification and details, in that order. Quiet time takes away
    // the first two and leaves the details flag alone. A period includes its start and excludes
    // its end, so 9:00 is quiet and 17:30 is not; a start later than the end runs over midnight.
    const NotifyAllowance all{true, true, true};
    const NotifyAllowance quiet{false, false, true};
    for (const Case &c : {
             Case{"defaults", NotifyUserSettings{}, QTime(23, 0), all},
             Case{"ring off: no sound, still a notification", silent, QTime(12, 0), {false, true, true}},
             Case{"details off", plain, QTime(12, 0), {true, true, false}},
             Case{"a day period, inside", quietFrom(9, 0, 17, 30), QTime(12, 0), quiet},
             Case{"a day period, at its start", quietFrom(9, 0, 17, 30), QTime(9, 0), quiet},
             Case{"a day period, at its end", quietFrom(9, 0, 17, 30), QTime(17, 30), all},
             Case{"a day period, before it", quietFrom(9, 0, 17, 30), QTime(8, 59), all},
             Case{"across midnight, late evening", quietFrom(22, 0, 8, 0), QTime(23, 30), quiet},
             Case{"across midnight, early morning", quietFrom(22, 0, 8, 0), QTime(3, 15), quiet},
             Case{"across midnight, at midnight", quietFrom(22, 0, 8, 0), QTime(0, 0), quiet},
             Case{"across midnight, in the day", quietFrom(22, 0, 8, 0), QTime(12, 0), all},
             Case{"across midnight, at its end", quietFrom(22, 0, 8, 0), QTime(8, 0), all},
             Case{"start equal to end: the whole day", quietFrom(13, 0, 13, 0), QTime(12, 59), quiet},
             Case{"start equal to end, at its start", quietFrom(13, 0, 13, 0), QTime(13, 0), quiet},
             Case{"a further period", quietFrom(22, 0, 8, 0, {NotifyDndSpan{12, 0, 13, 30}}), QTime(12, 45), quiet},
             Case{"between two periods", quietFrom(22, 0, 8, 0, {NotifyDndSpan{12, 0, 13, 30}}), QTime(14, 0), all},
             Case{"periods kept but switched off", quietOff, QTime(12, 0), all},
         }) {
        EXPECT_EQ(notifyAllowance(c.settings, c.now), c.allowed) << c.what;
    }
}

// The rule reads the stored switches and the injected clock's local time.
TEST(NotifySwitches, ReadsTheStoreAtTheClocksLocalTime)
{
    NotifyUserSettingsStore store(std::make_shared<MemorySecureStorage>(
        QMap<QString, QString>{{notifyUserSettingsKey(), QStringLiteral("1,1,1,1,22,0,8,0")}}));
    // Built from local time and turned from milliseconds into the clock's microseconds, so the
    // hours hold in whatever zone the test runs.
    const auto at = [](int day, int hour, int minute) {
        return QDateTime(QDate(2026, 3, day), QTime(hour, minute)).toMSecsSinceEpoch() * 1000;
    };
    test::ManualTime time(at(4, 23, 10));
    const NotifySwitches switches(&store, &time);
    EXPECT_EQ(test::runTask(switches.allowance()), (NotifyAllowance{false, false, true}));

    // Moves the clock from 23:10 to 9:00 the next day, past the end of the stored period at 8:00.
    time.advanceMicros(at(5, 9, 0) - time.nowMicros());
    EXPECT_EQ(test::runTask(switches.allowance()), (NotifyAllowance{true, true, true}));

    // The same NotifySwitches object must see the new settings, so its answer cannot be kept from
    // an earlier call.
    test::runTask(store.update(store.settings().copyWith({.showDetail = false, .ring = false})));
    EXPECT_EQ(test::runTask(switches.allowance()), (NotifyAllowance{false, true, false}));
}

} // namespace
} // namespace orvane
