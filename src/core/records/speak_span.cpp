/*
 * Reads a team's daily speaking windows from JSON, tests an instant against them, and turns them
 * into display text or a request body. Parsing yields spans in minutes of the day, and
 * memberOutsideSpeakWindows brings the instant to the same scale before asking the spans one by
 * one. An empty list means no restriction, so when parsing drops every span, members may send at
 * any time.
 */
#include "core/records/speak_span.h"

#include "core/base/core_time.h"
#include "core/base/json_read.h"

namespace orvane {
namespace {

constexpr qint64 kSpeakLastMinute = 1439;
constexpr Instant kSpeakBeijingOffset = 8 * 60 * kMicrosPerMinute;

// An element that is not a number gives no value, which makes the caller skip the pair instead of
// failing the whole parse.
std::optional<qint64> speakPairEnd(const Json &value)
{
    return value.is_number() ? jsonInteger(value) : std::nullopt;
}

} // namespace

bool SpeakSpan::contains(int minuteOfDay) const
{
    if (start < end)
        return start <= minuteOfDay && minuteOfDay < end;
    // A window from 1320 to 360 holds 1380 and 100 but not 720. With equal ends every minute meets
    // one of the two conditions.
    return minuteOfDay >= start || minuteOfDay < end;
}

QList<SpeakSpan> parseSpeakWindows(const Json *list, std::optional<qint64> legacyStart,
                                   std::optional<qint64> legacyEnd)
{
    QList<SpeakSpan> spans;
    if (!list || !list->is_array()) {
        if (legacyStart && legacyEnd && *legacyStart != *legacyEnd)
            spans.append(SpeakSpan{clampToInt(*legacyStart), clampToInt(*legacyEnd)});
        return spans;
    }
    for (const Json &element : *list) {
        std::optional<qint64> start;
        std::optional<qint64> end;
        if (element.is_object()) {
            start = readNumber(element, "start");
            end = readNumber(element, "end");
        } else if (element.is_array() && element.size() >= 2) {
            start = speakPairEnd(element[0]);
            end = speakPairEnd(element[1]);
        } else {
            continue;
        }
        if (!start || !end || *start == *end)
            continue;
        // The range is tested on the 64-bit values, so the narrowing to int below cannot change
        // them.
        if (*start < 0 || *start > kSpeakLastMinute || *end < 0 || *end > kSpeakLastMinute)
            continue;
        spans.append(SpeakSpan{int(*start), int(*end)});
    }
    return spans;
}

int beijingMinuteOfDay(Instant time)
{
    // Division truncates toward zero, so a negative remainder takes off one more to get the floor.
    // A shifted time of -1 microsecond has quotient 0 and remainder -1, giving minute -1, which
    // wraps to 1439 below.
    const Instant minutes = (time + kSpeakBeijingOffset) / kMicrosPerMinute
        - ((time + kSpeakBeijingOffset) % kMicrosPerMinute < 0 ? 1 : 0);
    const Instant minute = minutes % 1440;
    return int(minute < 0 ? minute + 1440 : minute);
}

bool memberOutsideSpeakWindows(Instant now, const QString &role, const QList<SpeakSpan> &windows)
{
    if (role == QLatin1String("owner") || role == QLatin1String("manager"))
        return false;
    if (windows.isEmpty())
        return false;
    const int minute = beijingMinuteOfDay(now);
    for (const SpeakSpan &span : windows)
        if (span.contains(minute))
            return false;
    return true;
}

QString formatSpeakMinute(int minute)
{
    const int hours = minute / 60;
    // Keeps the minute part within 0 to 59 for negative input too: -5 % 60 is -5 and becomes 55.
    const int rest = ((minute % 60) + 60) % 60;
    return QStringLiteral("%1:%2").arg(hours, 2, 10, QLatin1Char('0')).arg(rest, 2, 10, QLatin1Char('0'));
}

QString speakWindowsSummary(const QList<SpeakSpan> &windows)
{
    if (windows.isEmpty())
        return QStringLiteral("未设置");
    QStringList items;
    for (const SpeakSpan &span : windows)
        items.append(formatSpeakMinute(span.start) + QStringLiteral("–") + formatSpeakMinute(span.end));
    return items.join(QStringLiteral("、"));
}

QString speakWindowsClosedMessage(const QList<SpeakSpan> &windows)
{
    return QStringLiteral("当前不在发言时段（") + speakWindowsSummary(windows) + QStringLiteral("）");
}

Json speakWindowBody(const QList<SpeakSpan> &windows)
{
    // Starting from an explicit array makes an empty list go out as [] rather than null.
    Json list = Json::array();
    for (const SpeakSpan &span : windows)
        list.push_back(Json{{"start", span.start}, {"end", span.end}});
    return Json{{"windows", std::move(list)}};
}

} // namespace orvane
