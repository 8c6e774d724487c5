#include "core/base/core_time.h"

#include <QDate>
#include <QDateTime>
#include <QRegularExpression>
#include <QTime>

namespace orvane {
namespace {

// Julian day of 1970-01-01.
constexpr qint64 kCoreTimeEpochJulianDay = 2440588;

struct CoreTimeFields
{
    QDate date;
    int hour = 0;
    int minute = 0;
    int second = 0;
    qint64 micros = 0;
};

const QRegularExpression &coreTimePattern()
{
    // date (separators optional), then optionally "T" or a blank and hh[[:]mm[[:]ss[.frac]]],
    // then optionally a zone: Z or +hh[[:]mm], with an optional blank before it.
    static const QRegularExpression pattern(QStringLiteral(
        R"(^([0-9]{4})-?([0-9]{2})-?([0-9]{2}))"
        R"((?:[T ]([0-9]{2})(?::?([0-9]{2})(?::?([0-9]{2})(?:[.,]([0-9]+))?)?)?)"
        R"(( ?[zZ]| ?([-+])([0-9]{2})(?::?([0-9]{2}))?)?)?$)"));
    return pattern;
}

Instant coreTimeAsUtc(const CoreTimeFields &f)
{
    const qint64 days = f.date.toJulianDay() - kCoreTimeEpochJulianDay;
    return (((days * 24 + f.hour) * 60 + f.minute) * 60 + f.second) * kMicrosPerSecond + f.micros;
}

Instant coreTimeAsLocal(const CoreTimeFields &f)
{
    QDateTime local(f.date, QTime(f.hour, f.minute, f.second), Qt::LocalTime);
    if (!local.isValid()) {
        // A wall-clock time skipped by a daylight-saving change: read it with the offset
        // that held just before the change.
        const QDateTime asUtc(f.date, QTime(f.hour, f.minute, f.second), Qt::UTC);
        const int offset = asUtc.addSecs(-3 * 3600).toLocalTime().offsetFromUtc();
        return (asUtc.toMSecsSinceEpoch() - qint64(offset) * 1000) * 1000 + f.micros;
    }
    return local.toMSecsSinceEpoch() * 1000 + f.micros;
}

} // namespace

std::optional<Instant> parseCoreTimeText(const QString &text)
{
    if (text.isEmpty())
        return std::nullopt;
    const QRegularExpressionMatch m = coreTimePattern().match(text);
    if (!m.hasMatch())
        return std::nullopt;

    CoreTimeFields f;
    f.date = QDate(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    if (!f.date.isValid())
        return std::nullopt;
    f.hour = m.hasCaptured(4) ? m.captured(4).toInt() : 0;
    f.minute = m.hasCaptured(5) ? m.captured(5).toInt() : 0;
    f.second = m.hasCaptured(6) ? m.captured(6).toInt() : 0;
    // The fraction counts to the microsecond; further digits are dropped.
    const QString fraction = m.captured(7).left(6).leftJustified(6, QLatin1Char('0'));
    f.micros = m.hasCaptured(7) ? fraction.toLongLong() : 0;
    if (f.minute > 59 || f.second > 59)
        return std::nullopt;
    if (f.hour == 24) {
        // 24:00 is the end of the day, the same moment as 00:00 of the next.
        if (f.minute != 0 || f.second != 0 || f.micros != 0)
            return std::nullopt;
        f.hour = 0;
        f.date = f.date.addDays(1);
    } else if (f.hour > 23) {
        return std::nullopt;
    }

    if (!m.hasCaptured(8))
        return coreTimeAsLocal(f);
    Instant utc = coreTimeAsUtc(f);
    if (m.hasCaptured(9)) {
        const int offsetHours = m.captured(10).toInt();
        const int offsetMinutes = m.hasCaptured(11) ? m.captured(11).toInt() : 0;
        if (offsetHours > 23 || offsetMinutes > 59)
            return std::nullopt;
        const Instant offset = (offsetHours * 60 + offsetMinutes) * kMicrosPerMinute;
        utc += m.captured(9) == QLatin1String("+") ? -offset : offset;
    }
    return utc;
}

std::optional<Instant> parseCoreTime(const Json &value)
{
    if (!value.is_string())
        return std::nullopt;
    return parseCoreTimeText(qs(value.get_ref<const std::string &>()));
}

Instant utcInstant(int year, int month, int day, int hour, int minute, int second)
{
    const qint64 days = QDate(year, month, day).toJulianDay() - kCoreTimeEpochJulianDay;
    return (((days * 24 + hour) * 60 + minute) * 60 + second) * kMicrosPerSecond;
}

} // namespace orvane
