/*
 * Sorts friend requests newest first and splits them into dated sections for display. Each
 * request's creation time is compared with the caller's `now` as local calendar dates, not as
 * elapsed hours, so a request from 23:59 leaves the first group a minute later. The group's number
 * then picks its bucket, and buckets with content become sections.
 */
#include "contacts/friend_request_groups.h"

#include "contacts/friend_request_rules.h"

#include <QDate>
#include <QDateTime>
#include <algorithm>
#include <array>

namespace orvane {
namespace {

QDate friendRequestLocalDate(Instant at)
{
    // The division turns microseconds into the milliseconds Qt expects.
    return QDateTime::fromMSecsSinceEpoch(at / 1000, Qt::LocalTime).date();
}

} // namespace

QString friendRequestTimeGroupLabel(FriendRequestTimeGroup group)
{
    switch (group) {
    case FriendRequestTimeGroup::today:
        return QStringLiteral("今天");
    case FriendRequestTimeGroup::week:
        return QStringLiteral("本周");
    case FriendRequestTimeGroup::month:
        return QStringLiteral("本月");
    case FriendRequestTimeGroup::year:
        return QStringLiteral("今年内");
    case FriendRequestTimeGroup::earlier:
        break;
    }
    return QStringLiteral("更早");
}

FriendRequestTimeGroup friendRequestTimeGroup(Instant createdAt, Instant now)
{
    const QDate made = friendRequestLocalDate(createdAt);
    const QDate today = friendRequestLocalDate(now);
    // Tests run from narrowest to widest and the first match wins, since a request made today
    // would also pass those below.
    if (made == today)
        return FriendRequestTimeGroup::today;
    // Qt counts Monday 1 to Sunday 7.
    const QDate weekStart = today.addDays(1 - today.dayOfWeek());
    // On Wednesday 1 January 2025 the week starts at 1 - 3 = -2 days, Monday 30 December, so a
    // request of 31 December counts as this week despite its other month and year.
    if (made >= weekStart && made < weekStart.addDays(7))
        return FriendRequestTimeGroup::week;
    if (made.year() == today.year() && made.month() == today.month())
        return FriendRequestTimeGroup::month;
    if (made.year() == today.year())
        return FriendRequestTimeGroup::year;
    return FriendRequestTimeGroup::earlier;
}

QList<FriendRequestTimeSection> groupFriendRequests(const QList<FriendRequestItem> &requests, Instant now)
{
    QList<FriendRequestItem> sorted = requests;
    // Stable, so requests that compare equal keep the order they came in; appending in this order
    // leaves each bucket sorted too.
    std::stable_sort(sorted.begin(), sorted.end(), compareFriendRequestsNewestFirst);
    constexpr std::array kOrder = {FriendRequestTimeGroup::today, FriendRequestTimeGroup::week,
                                   FriendRequestTimeGroup::month, FriendRequestTimeGroup::year,
                                   FriendRequestTimeGroup::earlier};
    std::array<QList<FriendRequestItem>, kOrder.size()> byGroup;
    // The enum value is used as an index, so the enumerators must be numbered in the order of
    // kOrder; otherwise sections would carry the wrong group.
    for (const FriendRequestItem &request : std::as_const(sorted))
        byGroup.at(std::size_t(friendRequestTimeGroup(request.createdAt, now))).append(request);
    QList<FriendRequestTimeSection> sections;
    for (std::size_t i = 0; i < kOrder.size(); ++i) {
        if (!byGroup.at(i).isEmpty())
            sections.append({kOrder.at(i), byGroup.at(i)});
    }
    return sections;
}

} // namespace orvane
