#include "contacts/friend_request_groups.h"

#include <QDate>
#include <QDateTime>
#include <QTime>
#include <gtest/gtest.h>

namespace orvane {
namespace {

// An instant at a local wall-clock time, so that the cases hold in any time zone.
Instant localInstant(int year, int month, int day, int hour = 12)
{
    return QDateTime(QDate(year, month, day), QTime(hour, 0), Qt::LocalTime).toMSecsSinceEpoch() * 1000;
}

FriendRequestItem groupedRequest(qint64 id, Instant createdAt)
{
    FriendRequestItem request;
    request.id = id;
    request.createdAt = createdAt;
    request.status = QStringLiteral("pending");
    return request;
}

TEST(FriendRequestGroupsTest, PeriodsOnTheLocalCalendarWithWeeksFromMonday)
{
    using G = FriendRequestTimeGroup;
    struct Case
    {
        const char *what;
        Instant createdAt;
        Instant now; // every "now" is a Wednesday
        G group;
    };
    const Instant wed = localInstant(2026, 3, 11, 15);
    const QList<Case> cases = {
        {"earlier today", localInstant(2026, 3, 11, 0), wed, G::today},
        {"Monday of this week", localInstant(2026, 3, 9, 8), wed, G::week},
        {"a later day of this week", localInstant(2026, 3, 13), wed, G::week},
        {"last Sunday, same month", localInstant(2026, 3, 8, 23), wed, G::month},
        {"next Monday", localInstant(2026, 3, 16), wed, G::month},
        {"another month", localInstant(2026, 1, 15), wed, G::year},
        {"another year", localInstant(2025, 6, 1), wed, G::earlier},
        {"last Sunday, last month", localInstant(2026, 3, 29), localInstant(2026, 4, 1), G::year},
        {"this week's Monday, last month", localInstant(2026, 3, 30), localInstant(2026, 4, 1), G::week},
        {"last Sunday, last year", localInstant(2024, 12, 29), localInstant(2025, 1, 1), G::earlier},
        {"this week's Monday, last year", localInstant(2024, 12, 30), localInstant(2025, 1, 1), G::week},
    };
    for (const Case &c : cases)
        EXPECT_EQ(friendRequestTimeGroup(c.createdAt, c.now), c.group) << c.what;
}

TEST(FriendRequestGroupsTest, SectionsInFixedOrderNewestFirstWithoutEmptyOnes)
{
    const Instant now = localInstant(2026, 3, 11, 15);
    const Instant monday = localInstant(2026, 3, 9);
    const QList<FriendRequestItem> requests = {
        groupedRequest(1, localInstant(2024, 2, 2)), groupedRequest(4, monday),
        groupedRequest(7, localInstant(2026, 3, 11, 9)), groupedRequest(9, monday),
        groupedRequest(3, localInstant(2026, 3, 10)),
    };
    const QList<FriendRequestTimeSection> sections = groupFriendRequests(requests, now);
    ASSERT_EQ(sections.size(), 3) << "no month or year section without requests";
    EXPECT_EQ(sections.at(0).group, FriendRequestTimeGroup::today);
    EXPECT_EQ(sections.at(1).group, FriendRequestTimeGroup::week);
    EXPECT_EQ(sections.at(2).group, FriendRequestTimeGroup::earlier);
    QList<qint64> weekIds;
    for (const FriendRequestItem &request : sections.at(1).items)
        weekIds.append(request.id);
    EXPECT_EQ(weekIds, (QList<qint64>{3, 9, 4})) << "newest first; equal times the larger id first";
    EXPECT_TRUE(groupFriendRequests({}, now).isEmpty());

    EXPECT_EQ(friendRequestTimeGroupLabel(FriendRequestTimeGroup::today), QStringLiteral("今天"));
    EXPECT_EQ(friendRequestTimeGroupLabel(FriendRequestTimeGroup::week), QStringLiteral("本周"));
    EXPECT_EQ(friendRequestTimeGroupLabel(FriendRequestTimeGroup::month), QStringLiteral("本月"));
    EXPECT_EQ(friendRequestTimeGroupLabel(FriendRequestTimeGroup::year), QStringLiteral("今年内"));
    EXPECT_EQ(friendRequestTimeGroupLabel(FriendRequestTimeGroup::earlier), QStringLiteral("更早"));
}

} // namespace
} // namespace orvane
