#pragma once

#include "core/base/json.h"
#include "core/base/time_source.h"

#include <QList>
#include <QString>
#include <chrono>
#include <functional>
#include <optional>

namespace orvane {

// One conversation delete still owed to the IM cloud or to the product server.
struct PendingCloudDelete
{
    QString nimId;        // the IM conversation id "owner|type|target", trimmed, never empty
    Instant enqueuedAt{}; // when the delete was first queued
    bool cloudDone = false; // the IM cloud delete is done, or the cloud conversation is gone
    bool coreDone = false;  // the product-server side is done, or known not to exist

    PendingCloudDelete copyWith(std::optional<bool> cloudDone, std::optional<bool> coreDone) const;

    // {"nim_id", "enqueued_at" (UTC ISO-8601), "cloud_done", "core_done"}.
    Json toJson() const;
    // None unless the value is an object with a non-blank "nim_id" text and an
    // "enqueued_at" text that parses as a date-time; the flags are true only as JSON true.
    static std::optional<PendingCloudDelete> tryParse(const Json &value);

    bool operator==(const PendingCloudDelete &) const = default;
};

// What the cloud probe saw of a conversation that still exists in the IM cloud.
struct CloudConversationSnapshot
{
    std::optional<Instant> lastMessageAt; // creation time of its last message

    bool operator==(const CloudConversationSnapshot &) const = default;
};

// "2024-03-07T08:30:00.000Z", with three more digits when there are microseconds.
QString cloudDeleteTimeText(Instant at);

// The JSON array text of the entries, in list order.
QString encodeCloudDeleteQueue(const QList<PendingCloudDelete> &entries);
// Absent, empty or non-array JSON is an empty list; array items that do not parse are
// skipped. Text that is not JSON at all fails with FormatException.
QList<PendingCloudDelete> decodeCloudDeleteQueue(const std::optional<QString> &text);

// Minutes to wait after the n-th failure in a row: 1, 2, 4 … capped at 1024.
std::chrono::minutes convCloudDeleteBackoff(int failures);

// How long an entry is owed before it is given up.
inline constexpr Instant kCloudDeleteLifetimeMicros = Instant(259'200) * 1'000'000;
// The most entries the queue keeps.
inline constexpr int kCloudDeleteQueueCap = 100;

// Removes the entries queued before now minus three days (one exactly at the cut-off
// stays), telling onDrop each removed id. The order is kept.
QList<PendingCloudDelete> dropExpiredCloudDeletes(const QList<PendingCloudDelete> &entries, Instant now,
                                                  const std::function<void(const QString &)> &onDrop = {});
// The newest 100 entries (the last ones) of a longer list; a shorter list unchanged.
QList<PendingCloudDelete> trimCloudDeleteQueue(const QList<PendingCloudDelete> &entries);

} // namespace orvane
