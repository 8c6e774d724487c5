/*
 * Holds the format and the rules of the cloud-delete queue, without doing any storage or network
 * work. Entries pass to and from JSON text through toJson and tryParse, and an entry that cannot
 * be read is left out without spoiling the rest. The remaining functions are pure list and time
 * rules: the retry wait, the expiry and the size cap.
 */
#include "im/housekeeping/conv_cloud_delete_entry.h"

#include "core/base/core_time.h"
#include "core/transport/errors.h"
#include "core/base/json_in.h"

#include <QDateTime>
#include <algorithm>

namespace orvane {

PendingCloudDelete PendingCloudDelete::copyWith(std::optional<bool> cloud, std::optional<bool> core) const
{
    PendingCloudDelete copy = *this;
    // An absent argument keeps the old flag, whereas an optional holding false resets it.
    if (cloud)
        copy.cloudDone = *cloud;
    if (core)
        copy.coreDone = *core;
    return copy;
}

Json PendingCloudDelete::toJson() const
{
    Json out = Json::object();
    out["nim_id"] = utf8(nimId);
    out["enqueued_at"] = utf8(cloudDeleteTimeText(enqueuedAt));
    out["cloud_done"] = cloudDone;
    out["core_done"] = coreDone;
    return out;
}

std::optional<PendingCloudDelete> PendingCloudDelete::tryParse(const Json &value)
{
    if (!value.is_object())
        return std::nullopt;
    const auto id = value.find("nim_id");
    const auto at = value.find("enqueued_at");
    if (id == value.end() || at == value.end() || !id->is_string() || !at->is_string())
        return std::nullopt;
    PendingCloudDelete entry;
    // Trimmed before the emptiness check, so an id of blanks alone rejects the entry and the
    // stored id keeps no outer blanks.
    entry.nimId = jsonText(*id).trimmed();
    if (entry.nimId.isEmpty())
        return std::nullopt;
    const std::optional<Instant> when = parseCoreTimeText(jsonText(*at));
    if (!when)
        return std::nullopt;
    entry.enqueuedAt = *when;
    // A missing flag, the number 1 or the text "true" all read as false, which leaves that side of
    // the delete still owed.
    const auto flag = [&value](const char *key) {
        const auto it = value.find(key);
        return it != value.end() && it->is_boolean() && it->get<bool>();
    };
    entry.cloudDone = flag("cloud_done");
    entry.coreDone = flag("core_done");
    return entry;
}

QString cloudDeleteTimeText(Instant at)
{
    // Floor division, so that instants before 1970 still print their own millisecond.
    qint64 millis = at / 1000;
    qint64 micros = at % 1000;
    // C++ division rounds toward zero, so -1 gives millis 0 and micros -1. The correction makes
    // them -1 and 999, which prints as 1969-12-31T23:59:59.999999Z.
    if (micros < 0) {
        micros += 1000;
        millis -= 1;
    }
    QString text = QDateTime::fromMSecsSinceEpoch(millis, Qt::UTC).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
    // Padded to three digits to keep the place value: 5 microseconds must be appended as "005",
    // since a bare "5" would read as 500.
    if (micros != 0)
        text += QStringLiteral("%1").arg(micros, 3, 10, QLatin1Char('0'));
    return text + QLatin1Char('Z');
}

QString encodeCloudDeleteQueue(const QList<PendingCloudDelete> &entries)
{
    Json array = Json::array();
    for (const PendingCloudDelete &entry : entries)
        array.push_back(entry.toJson());
    return qs(array.dump());
}

QList<PendingCloudDelete> decodeCloudDeleteQueue(const std::optional<QString> &text)
{
    QList<PendingCloudDelete> entries;
    if (!text || text->isEmpty())
        return entries;
    Json decoded;
    try {
        decoded = parseJsonInOrThrow(utf8(*text));
    } catch (const FormatException &failure) {
        // Rethrown as the same type with the queue named in front, so a caller's handler for
        // FormatException still matches.
        throw FormatException(QStringLiteral("cloud-delete queue is not JSON: ") + failure.message());
    }
    if (!decoded.is_array())
        return entries;
    for (const Json &item : decoded) {
        if (auto entry = PendingCloudDelete::tryParse(item))
            entries.append(*entry);
    }
    return entries;
}

std::chrono::minutes convCloudDeleteBackoff(int failures)
{
    // The clamp bounds the shift on both ends: failures 1 gives 1 minute, 4 gives 8, and 11 or
    // more gives 1024. Zero or a negative count also gives 1 minute instead of a negative shift,
    // which would be undefined.
    const int exponent = std::clamp(failures - 1, 0, 10);
    return std::chrono::minutes(qint64(1) << exponent);
}

QList<PendingCloudDelete> dropExpiredCloudDeletes(const QList<PendingCloudDelete> &entries, Instant now,
                                                  const std::function<void(const QString &)> &onDrop)
{
    const Instant cutOff = now - kCloudDeleteLifetimeMicros;
    QList<PendingCloudDelete> kept;
    kept.reserve(entries.size());
    for (const PendingCloudDelete &entry : entries) {
        // Strictly older only. The callback may be empty, hence the check before it is called.
        if (entry.enqueuedAt < cutOff) {
            if (onDrop)
                onDrop(entry.nimId);
            continue;
        }
        kept.append(entry);
    }
    return kept;
}

QList<PendingCloudDelete> trimCloudDeleteQueue(const QList<PendingCloudDelete> &entries)
{
    if (entries.size() <= kCloudDeleteQueueCap)
        return entries;
    // New entries are expected at the end, so the front is cut: with 103 entries, mid(3) drops the
    // first three. Entry times are not looked at.
    return entries.mid(entries.size() - kCloudDeleteQueueCap);
}

} // namespace orvane
