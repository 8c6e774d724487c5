/*
 * Turns purge slots into tab-separated lines and back. Times are microseconds in memory and
 * milliseconds in the text, so a round trip drops the part below a millisecond. Encoding keeps
 * separators out of ids and reasons, which lets decoding split on them without any escaping.
 */
#include "im/housekeeping/stale_purge_codec.h"

#include "core/transport/errors.h"
#include "platform/store_key.h"

#include <QStringList>

namespace orvane {
namespace {

// The widest range of instants a date-time can hold: 100,000,000 days either side of 1970.
constexpr qint64 kStalePurgeMaxMillis = 8'640'000'000'000'000LL;

qint64 stalePurgeFloorMillis(Instant micros)
{
    // Rounds down on both sides of zero, where plain division would round towards it: -1 gives -1
    // and -1500 gives -2, while 1999 gives 1.
    return micros >= 0 ? micros / 1000 : -((-micros + 999) / 1000);
}

QString stalePurgeField(QString text)
{
    return text.replace(QLatin1Char('\t'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
}

} // namespace

QString stalePurgeStorageKey(const QString &accountId)
{
    return accountStoreKey(QStringLiteral("stale_purge"), accountId);
}

QString encodeStalePurgeSlots(const QMap<QString, StalePurgeRecord> &slots)
{
    QStringList lines;
    for (auto it = slots.cbegin(); it != slots.cend(); ++it) { // QMap keeps ascending key order
        const QString &id = it.key();
        // An id holding a separator would be read back as different fields or lines, so its slot
        // is left out.
        if (id.isEmpty() || id.contains(QLatin1Char('\t')) || id.contains(QLatin1Char('\n')))
            continue;
        const StalePurgeRecord &slot = it.value();
        lines.append(QStringList{id, QString::number(slot.attempts),
                                 slot.terminal ? QStringLiteral("1") : QStringLiteral("0"),
                                 QString::number(stalePurgeFloorMillis(slot.nextAt)), stalePurgeField(slot.reason)}
                         .join(QLatin1Char('\t')));
    }
    return lines.join(QLatin1Char('\n'));
}

QMap<QString, StalePurgeRecord> decodeStalePurgeSlots(const std::optional<QString> &text)
{
    QMap<QString, StalePurgeRecord> slots;
    if (!text || text->trimmed().isEmpty())
        return slots;
    for (const QString &line : text->split(QLatin1Char('\n'))) {
        const QStringList fields = line.split(QLatin1Char('\t'));
        if (fields.size() < 4)
            continue;
        const QString id = fields[0].trimmed();
        bool timeOk = false;
        const qint64 millis = fields[3].trimmed().toLongLong(&timeOk);
        if (!timeOk)
            continue;
        // Checked before the id, so even a line without one can fail the decode. The limit also
        // keeps the later multiplication by 1000 within 64 bits: 8.64e18 against about 9.22e18.
        if (millis > kStalePurgeMaxMillis || millis < -kStalePurgeMaxMillis)
            throw FormatException(QStringLiteral("stale purge time out of range: ") + fields[3]);
        if (id.isEmpty())
            continue;
        StalePurgeRecord slot;
        bool attemptsOk = false;
        slot.attempts = fields[1].trimmed().toInt(&attemptsOk);
        if (!attemptsOk)
            slot.attempts = 0;
        slot.terminal = fields[2] == QLatin1String("1");
        slot.nextAt = millis * 1000;
        // Tabs beyond the fourth field belong to the reason and are put back.
        slot.reason = fields.size() > 4 ? fields.mid(4).join(QLatin1Char('\t')) : QString();
        slots.insert(id, slot); // a later line for the same id wins
    }
    return slots;
}

} // namespace orvane
