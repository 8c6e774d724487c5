#pragma once

#include "core/base/json.h"
#include "core/base/time_source.h"

#include <QList>
#include <QString>
#include <optional>

namespace orvane {

// One daily speaking window of a team, in minutes of the day in UTC+8 (China standard
// time) whatever the machine's zone. start < end: open in [start, end); start > end: the
// window crosses midnight; start == end: open all day (only the unchecked legacy window).
struct SpeakSpan
{
    int start = 0;
    int end = 0;

    bool contains(int minuteOfDay) const;
    bool operator==(const SpeakSpan &) const = default;
};

// The windows of a team profile: from the "speak_windows" value when it is an array (the
// legacy pair is then ignored), else the legacy single window when both ends are given and
// differ. Objects {"start","end"} whose ends are neither numbers nor null fail the parse;
// pairs [start, end] and everything else never do; out-of-range or empty spans are skipped.
QList<SpeakSpan> parseSpeakWindows(const Json *list, std::optional<qint64> legacyStart,
                                   std::optional<qint64> legacyEnd);

// Minute of the day, 0 to 1439, of the instant in UTC+8 (no daylight saving).
int beijingMinuteOfDay(Instant time);

// Whether a member with the role may not send now: staff always may, no windows means no
// restriction, otherwise the minute must lie in one of the windows.
bool memberOutsideSpeakWindows(Instant now, const QString &role, const QList<SpeakSpan> &windows);

// "09:05" for minute 545.
QString formatSpeakMinute(int minute);
// "09:00–12:00、14:00–18:00", or "未设置" for no windows.
QString speakWindowsSummary(const QList<SpeakSpan> &windows);
// "当前不在发言时段（…）".
QString speakWindowsClosedMessage(const QList<SpeakSpan> &windows);
// {"windows":[{"start":..,"end":..},...]}; an empty list clears the restriction.
Json speakWindowBody(const QList<SpeakSpan> &windows);

} // namespace orvane
