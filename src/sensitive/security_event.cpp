/*
 * Converts queued security events to and from JSON and supplies their whitelist, ids and
 * timestamps. toJson() writes whatever the event holds, while fromJson() refuses a value that
 * lacks a required text, has an unreadable time or names a pair outside the whitelist. The
 * optional fields are left out when unset and read back as unset, so both directions have to agree
 * on the key names.
 */
#include "sensitive/security_event.h"

#include "core/base/core_time.h"

#include <QDate>
#include <QDateTime>
#include <QTime>
#include <QList>
#include <QStringList>
#include <array>
#include <limits>
#include <sodium.h>

namespace orvane {
namespace {

struct WhitelistRow
{
    QString event;
    QStringList reasons;
};

// One row per event name: the lookup stops at the first row with that name, so a second row for it
// would never be read.
const QList<WhitelistRow> &securityWhitelist()
{
    static const QList<WhitelistRow> rows = {
        {QStringLiteral("login_fail"),
         {QStringLiteral("bad_password"), QStringLiteral("no_account"), QStringLiteral("not_verified"),
          QStringLiteral("account_disabled"), QStringLiteral("banned"), QStringLiteral("frozen_temp")}},
        {QStringLiteral("reset_fail"),
         {QStringLiteral("weak_password"), QStringLiteral("bad_code"), QStringLiteral("code_too_many"),
          QStringLiteral("code_expired"), QStringLiteral("no_account"), QStringLiteral("kick_failed")}},
        {QStringLiteral("send_code_fail"),
         {QStringLiteral("no_account"), QStringLiteral("cool_down"), QStringLiteral("daily_limit"),
          QStringLiteral("mail_unavailable")}},
    };
    return rows;
}

// A missing member and one of another type both give none.
std::optional<QString> secTextMember(const Json &object, const char *key)
{
    const auto found = object.find(key);
    if (found == object.end() || !found->is_string())
        return std::nullopt;
    return jsonText(*found);
}

} // namespace

bool isWhitelistedSecurityEvent(const QString &event, const QString &reason)
{
    for (const WhitelistRow &row : securityWhitelist()) {
        if (row.event == event)
            return row.reasons.contains(reason);
    }
    return false;
}

Json QueuedSecurityEvent::toJson() const
{
    // client_ts keeps milliseconds only, so an instant read back can be up to 999 microseconds
    // earlier.
    Json out = {{"event", utf8(event)},
                {"reason", utf8(reason)},
                {"event_id", utf8(eventId)},
                {"client_ts", utf8(isoUtcMillis(clientTs))},
                {"device_id", utf8(deviceId)}};
    if (!platform.isEmpty())
        out["platform"] = utf8(platform);
    if (reasonCode)
        out["reason_code"] = *reasonCode;
    return out;
}

std::optional<QueuedSecurityEvent> QueuedSecurityEvent::fromJson(const Json &value)
{
    if (!value.is_object())
        return std::nullopt;
    const auto event = secTextMember(value, "event");
    const auto reason = secTextMember(value, "reason");
    const auto eventId = secTextMember(value, "event_id");
    const auto clientTs = secTextMember(value, "client_ts");
    const auto deviceId = secTextMember(value, "device_id");
    if (!event || !reason || !eventId || !clientTs || !deviceId || !isWhitelistedSecurityEvent(*event, *reason))
        return std::nullopt;
    const auto instant = parseCoreTimeText(*clientTs);
    if (!instant)
        return std::nullopt;
    QueuedSecurityEvent out{*event, *reason, *eventId, *instant, *deviceId, secTextMember(value, "platform").value_or(QString()), {}};
    // A bad reason_code does not cost the event: a non-integer, or an unsigned value too large for
    // qint64, just leaves the field empty.
    if (const auto code = value.find("reason_code"); code != value.end() && code->is_number_integer()) {
        if (code->is_number_unsigned() && code->get<quint64>() > quint64(std::numeric_limits<qint64>::max()))
            return out;
        out.reasonCode = code->get<qint64>();
    }
    return out;
}

QString randomUuidV4()
{
    static const bool ready = sodium_init() >= 0;
    Q_UNUSED(ready);
    std::array<unsigned char, 16> bytes{};
    randombytes_buf(bytes.data(), bytes.size());
    // Puts version 4 into the high half of byte 6, so 0xAB becomes 0x4B.
    bytes[6] = (bytes[6] & 0x0F) | 0x40;
    // Sets the top two bits of byte 8 to binary 10, the standard variant, so 0xFF becomes 0xBF and
    // the digit there is 8, 9, a or b.
    bytes[8] = (bytes[8] & 0x3F) | 0x80;
    const QString hex = QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(bytes.data()), 16).toHex());
    // Splits the 32 hex digits into groups of 8, 4, 4, 4 and 12, which makes 36 characters with
    // the hyphens.
    return hex.mid(0, 8) + QLatin1Char('-') + hex.mid(8, 4) + QLatin1Char('-') + hex.mid(12, 4) + QLatin1Char('-')
        + hex.mid(16, 4) + QLatin1Char('-') + hex.mid(20);
}

// An Instant counts microseconds, so 1500 gives 1 ms. For -1 the negative branch gives -((1 + 999)
// / 1000) = -1, which prints as 1969-12-31T23:59:59.999Z; plain division would round up to 0 and
// show 1970. An exact -1000 also stays at -1.
QString isoUtcMillis(Instant instant)
{
    // Floor to the millisecond, also before 1970.
    const qint64 millis = instant >= 0 ? instant / 1000 : -((-instant + 999) / 1000);
    const QDateTime at = QDateTime::fromMSecsSinceEpoch(millis, Qt::UTC);
    const QDate d = at.date();
    const QTime t = at.time();
    return QString::asprintf("%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", d.year(), d.month(), d.day(), t.hour(), t.minute(),
                             t.second(), t.msec());
}

} // namespace orvane
