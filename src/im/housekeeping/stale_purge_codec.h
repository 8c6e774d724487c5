#pragma once

#include "core/base/time_source.h"

#include <QMap>
#include <QString>
#include <optional>

namespace orvane {

// The purge state of one stale team conversation.
struct StalePurgeRecord
{
    int attempts = 0;     // failed purges so far (5 for a conversation found absent)
    Instant nextAt = 0;   // earliest next attempt; the time of the outcome for a terminal slot
    bool terminal = false;
    QString reason;       // "retry", "capped" or "191006"

    bool operator==(const StalePurgeRecord &) const = default;
};

// "<prefix>.stale_purge.<account id>", "guest" for an empty id.
QString stalePurgeStorageKey(const QString &accountId);

// One line per slot, in ascending id order: id, attempts, "1"/"0", next time in
// milliseconds, reason; tab-separated, lines joined by line feeds.
QString encodeStalePurgeSlots(const QMap<QString, StalePurgeRecord> &slots);
// Bad lines are skipped; a time outside the representable range fails the whole decode
// with FormatException.
QMap<QString, StalePurgeRecord> decodeStalePurgeSlots(const std::optional<QString> &text);

} // namespace orvane
