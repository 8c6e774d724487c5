#pragma once

#include "core/base/json.h"
#include "core/base/time_source.h"

#include <QString>
#include <optional>

namespace orvane {

// One sign-in, reset or code failure worth telling the server about.
struct AuthFailureEvent
{
    QString event;
    QString reason;
    std::optional<qint64> reasonCode;

    bool operator==(const AuthFailureEvent &) const = default;
};

// Only these pairs ever leave the machine: the server watches for abuse, not for our bugs.
bool isWhitelistedSecurityEvent(const QString &event, const QString &reason);

// An event waiting in the queue, as it is stored and sent.
struct QueuedSecurityEvent
{
    QString event;
    QString reason;
    QString eventId;
    Instant clientTs = 0; // whole milliseconds, as the text form carries them
    QString deviceId;
    QString platform; // left out of the JSON when empty
    std::optional<qint64> reasonCode;

    bool operator==(const QueuedSecurityEvent &) const = default;

    Json toJson() const;
    // None for a stored event that no longer passes the rules (pair outside the whitelist,
    // a string field missing, an unreadable time); a reason code that is not an integer is
    // dropped and a missing platform is empty.
    static std::optional<QueuedSecurityEvent> fromJson(const Json &value);
};

// A random RFC 4122 version 4 UUID, lower-case 8-4-4-4-12, from a secure random source.
QString randomUuidV4();

// "2024-03-07T08:30:00.123Z": the instant in UTC with milliseconds.
QString isoUtcMillis(Instant instant);

} // namespace orvane
