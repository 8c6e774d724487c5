/*
 * Turns notification preferences into one line of text and back, and edits and describes their
 * do-not-disturb periods. The first period lives in separate fields and the others in a list;
 * dndSpans joins the two into one list and replaceDndSpans splits such a list again. decode checks
 * each field through the small parsers at the top, and one bad field discards the whole text in
 * favour of the defaults. All methods leave the object they are called on unchanged and return new
 * values.
 */
#include "im/stores/notify_user_settings.h"

#include <QStringList>

namespace orvane {
namespace {

// Only the exact texts "1" and "0" count; " 1" or "true" gives nullopt, which makes decode reject
// the text.
std::optional<bool> notifyFlagField(const QString &field)
{
    if (field == QLatin1String("1"))
        return true;
    if (field == QLatin1String("0"))
        return false;
    return std::nullopt;
}

// A decimal whole number from `low` to `high`: digits only, no sign, no blanks.
std::optional<int> notifyNumberField(const QString &field, int low, int high)
{
    // Nine digits give at most 999999999, which fits a 32-bit int, so the conversion below cannot
    // overflow.
    if (field.isEmpty() || field.size() > 9)
        return std::nullopt;
    // Checked by hand because toInt would also take a sign or surrounding blanks, as in "+5" or "
    // 5". Leading zeros pass: "08" is 8.
    for (const QChar c : field) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
    }
    const int value = field.toInt();
    if (value < low || value > high)
        return std::nullopt;
    return value;
}

std::optional<NotifyDndSpan> notifySpanOf(const QStringList &fields)
{
    if (fields.size() != 4)
        return std::nullopt;
    // Each number is checked against its own range only. Start and end are not compared, so
    // 22,0,8,0 is a valid period across midnight, while an hour of 24 is refused.
    const auto fromH = notifyNumberField(fields[0], 0, 23);
    const auto fromM = notifyNumberField(fields[1], 0, 59);
    const auto toH = notifyNumberField(fields[2], 0, 23);
    const auto toM = notifyNumberField(fields[3], 0, 59);
    if (!fromH || !fromM || !toH || !toM)
        return std::nullopt;
    return NotifyDndSpan{*fromH, *fromM, *toH, *toM};
}

QString notifySpanText(const NotifyDndSpan &span)
{
    return QStringLiteral("%1,%2,%3,%4").arg(span.fromH).arg(span.fromM).arg(span.toH).arg(span.toM);
}

} // namespace

QString notifyClock(int hour, int minute)
{
    return QStringLiteral("%1:%2").arg(hour, 2, 10, QLatin1Char('0')).arg(minute, 2, 10, QLatin1Char('0'));
}

QString NotifyDndSpan::label() const
{
    return notifyClock(fromH, fromM) + QChar(0x2013) + notifyClock(toH, toM);
}

QString NotifyUserSettings::encode() const
{
    const auto flag = [](bool on) { return on ? QStringLiteral("1") : QStringLiteral("0"); };
    // The first segment holds four flags and the four numbers of the first period. The defaults
    // with a further period from 12:30 to 14:00 give "1,1,1,0,22,0,8,0;12,30,14,0".
    QStringList segments{QStringList{flag(showDetail), flag(ring), flag(vibrate), flag(dndOn)}.join(QLatin1Char(','))
                         + QLatin1Char(',') + notifySpanText({dndFromH, dndFromM, dndToH, dndToM})};
    for (const NotifyDndSpan &span : moreDndSpans)
        segments.append(notifySpanText(span));
    return segments.join(QLatin1Char(';'));
}

NotifyUserSettings NotifyUserSettings::decode(const std::optional<QString> &text)
{
    if (!text || text->isEmpty())
        return {};
    const QStringList segments = text->split(QLatin1Char(';'));
    const QStringList fields = segments.first().split(QLatin1Char(','));
    // The field count must match what encode writes; adding a field there without changing this
    // check would turn stored texts into defaults.
    if (fields.size() != 8)
        return {};
    NotifyUserSettings settings;
    const auto showDetail = notifyFlagField(fields[0]);
    const auto ring = notifyFlagField(fields[1]);
    const auto vibrate = notifyFlagField(fields[2]);
    const auto dndOn = notifyFlagField(fields[3]);
    // Skipping the four flags leaves exactly the four numbers that notifySpanOf demands.
    const auto main = notifySpanOf(fields.mid(4));
    if (!showDetail || !ring || !vibrate || !dndOn || !main)
        return {};
    settings.showDetail = *showDetail;
    settings.ring = *ring;
    settings.vibrate = *vibrate;
    settings.dndOn = *dndOn;
    settings.dndFromH = main->fromH;
    settings.dndFromM = main->fromM;
    settings.dndToH = main->toH;
    settings.dndToM = main->toM;
    // Starts at 1 because segment 0 was handled above. A trailing ";" yields an empty segment,
    // which is no valid period and so rejects the whole text.
    for (qsizetype i = 1; i < segments.size(); ++i) {
        const auto span = notifySpanOf(segments[i].split(QLatin1Char(',')));
        if (!span)
            return {};
        settings.moreDndSpans.append(*span);
    }
    return settings;
}

NotifyUserSettings NotifyUserSettings::copyWith(const Changes &changes) const
{
    NotifyUserSettings copy = *this;
    // A change that is not set falls back to this object's own value, so false and 0 can be passed
    // as real changes.
    copy.showDetail = changes.showDetail.value_or(showDetail);
    copy.ring = changes.ring.value_or(ring);
    copy.vibrate = changes.vibrate.value_or(vibrate);
    copy.dndOn = changes.dndOn.value_or(dndOn);
    copy.dndFromH = changes.dndFromH.value_or(dndFromH);
    copy.dndFromM = changes.dndFromM.value_or(dndFromM);
    copy.dndToH = changes.dndToH.value_or(dndToH);
    copy.dndToM = changes.dndToM.value_or(dndToM);
    // An empty list that is set removes the further periods; only an unset one keeps them.
    if (changes.moreDndSpans)
        copy.moreDndSpans = *changes.moreDndSpans;
    return copy;
}

QList<NotifyDndSpan> NotifyUserSettings::dndSpans() const
{
    // The first period is included even when do-not-disturb is off, so the list is never empty and
    // callers may take first().
    QList<NotifyDndSpan> spans{{dndFromH, dndFromM, dndToH, dndToM}};
    spans.append(moreDndSpans);
    return spans;
}

NotifyUserSettings NotifyUserSettings::replaceDndSpans(const QList<NotifyDndSpan> &spans) const
{
    // Guarantees at least one element for the first() calls below. dndOn is not touched, so an
    // empty list does not switch do-not-disturb off.
    const QList<NotifyDndSpan> periods = spans.isEmpty() ? QList<NotifyDndSpan>{NotifyDndSpan{}} : spans;
    NotifyUserSettings copy = *this;
    copy.dndFromH = periods.first().fromH;
    copy.dndFromM = periods.first().fromM;
    copy.dndToH = periods.first().toH;
    copy.dndToM = periods.first().toM;
    // With a single period this is an empty list, which drops further periods left over from the
    // copied settings.
    copy.moreDndSpans = periods.mid(1);
    return copy;
}

QString notifyDndSummary(const NotifyUserSettings &settings)
{
    if (!settings.dndOn)
        return QStringLiteral("关闭");
    const QList<NotifyDndSpan> spans = settings.dndSpans();
    QString summary = spans.first().label();
    // The number includes the period already shown: three periods starting with the default one
    // read "22:00–08:00 等 3 个时段".
    if (spans.size() > 1)
        summary += QStringLiteral(" 等 %1 个时段").arg(spans.size());
    return summary;
}

} // namespace orvane
