#pragma once

#include "core/base/time_source.h"
#include "core/records/friend_records.h"

#include <QList>
#include <QString>

namespace orvane {

// The calendar periods of a friend-request list, in the order they are shown.
enum class FriendRequestTimeGroup { today, week, month, year, earlier };

// "今天", "本周", "本月", "今年内" or "更早".
QString friendRequestTimeGroupLabel(FriendRequestTimeGroup group);

// One period with its requests, newest first; never empty.
struct FriendRequestTimeSection
{
    FriendRequestTimeGroup group = FriendRequestTimeGroup::today;
    QList<FriendRequestItem> items;

    bool operator==(const FriendRequestTimeSection &) const = default;
};

// The period of a request made at `createdAt`, seen at `now`, on the local calendar: the same
// day; the week from Monday (a later day of it included); the same month; the same year.
FriendRequestTimeGroup friendRequestTimeGroup(Instant createdAt, Instant now);

// The requests newest first (at equal times the larger id first), one section per period that
// has any, today first.
QList<FriendRequestTimeSection> groupFriendRequests(const QList<FriendRequestItem> &requests, Instant now);

} // namespace orvane
