#include "contacts/friends_badge.h"

#include "contacts/friend_push.h"
#include "contacts/friend_read_store.h"
#include "core/api/io_core_client.h"
#include "fake_server.h"
#include "manual_time.h"
#include "platform/memory_secure_storage.h"
#include "run_task.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

namespace orvane::test {
namespace {

const QString kBadgeRoute = QStringLiteral("GET /api/v1/friends/requests");

// The pending incoming requests with these ids, as the server lists them.
FakeReply pendingReply(const QList<qint64> &ids)
{
    QByteArray items;
    for (const qint64 id : ids) {
        if (!items.isEmpty())
            items += ',';
        items += QStringLiteral(R"({"id":%1,"from_accid":"p%1","to_accid":"ov1","status":"pending",)"
                                R"("created_at":"2026-03-07T10:00:00Z"})")
                     .arg(id)
                     .toUtf8();
    }
    return FakeReply::ok("{\"items\":[" + items + "]}");
}

QList<qint64> idsOf(const QList<FriendRequestItem> &items)
{
    QList<qint64> ids;
    for (const FriendRequestItem &item : items)
        ids.append(item.id);
    return ids;
}

// The badge of ov1 over the loopback server, its own push bus, manual time and a read store
// in memory; its system notices are recorded.
class FriendsBadgeTest : public ::testing::Test
{
protected:
    FriendsBadgeTest()
    {
        deps.timers = &time;
        deps.bus = &bus;
        deps.createReadStore = [this] { return createFriendReadStore(storage); };
        deps.showNotice = [this](FriendNotice notice) { notices.append(notice); };
    }

    ~FriendsBadgeTest() override
    {
        badge.reset();
        for (int turn = 0; turn < 5; ++turn)
            QCoreApplication::processEvents();
    }

    FriendsBadge &bound(const QList<qint64> &pending)
    {
        server.on(kBadgeRoute, pendingReply(pending));
        badge = std::make_unique<FriendsBadge>(deps);
        badge->bind(QStringLiteral(" ov1 "), client, QStringLiteral("tok"));
        EXPECT_TRUE(spinUntil([&] { return badge->pending() == pending.size(); }));
        return *badge;
    }

    void refreshWith(const QList<qint64> &pending)
    {
        server.on(kBadgeRoute, pendingReply(pending));
        runTask(badge->refresh());
    }

    void push(const QString &json)
    {
        const std::optional<FriendPush> parsed = friendPushOf(json);
        ASSERT_TRUE(parsed.has_value());
        bus.add(*parsed);
        for (int turn = 0; turn < 5; ++turn)
            QCoreApplication::processEvents();
    }

    FakeServer server;
    ManualTime time;
    FriendPushBus bus;
    std::shared_ptr<MemorySecureStorage> storage = std::make_shared<MemorySecureStorage>();
    std::shared_ptr<IoCoreClient> client = std::make_shared<IoCoreClient>(server.baseUrl(), time);
    FriendsBadgeDeps deps;
    QList<FriendNotice> notices;
    std::unique_ptr<FriendsBadge> badge;
};

TEST_F(FriendsBadgeTest, TheFirstLoadIsNoArrivalALaterNewRequestIs)
{
    FriendsBadge &counts = bound({1, 2, 3});
    EXPECT_EQ(counts.pending(), 3);
    EXPECT_EQ(counts.unread(), 3);
    EXPECT_TRUE(counts.takeArrivals().isEmpty());

    refreshWith({4, 1, 2, 3});
    EXPECT_EQ(counts.pending(), 4);
    EXPECT_EQ(idsOf(counts.takeArrivals()), QList<qint64>{4});
    EXPECT_TRUE(counts.takeArrivals().isEmpty()) << "taken once";

    // Gone from the list and back again: it arrives again.
    refreshWith({1, 2, 3});
    refreshWith({4, 1, 2, 3});
    EXPECT_EQ(idsOf(counts.takeArrivals()), QList<qint64>{4});

    counts.markReadIds({1, 2});
    EXPECT_EQ(counts.unread(), 2);
    EXPECT_EQ(counts.pending(), 4);
}

TEST_F(FriendsBadgeTest, AReplyAfterUnbindChangesNothing)
{
    FriendsBadge &counts = bound({1});
    server.on(kBadgeRoute, FakeReply::never());
    test::Started<void> late(counts.refresh());
    ASSERT_TRUE(spinUntil([&] { return server.count(kBadgeRoute) == 2; }));
    counts.unbind();
    EXPECT_EQ(counts.pending(), 0);
    EXPECT_FALSE(counts.pollArmed());

    server.answerHeld(pendingReply({1, 2, 3}));
    ASSERT_TRUE(late.waitDone());
    EXPECT_EQ(counts.pending(), 0);
    EXPECT_EQ(counts.unread(), 0);
    EXPECT_TRUE(counts.takeArrivals().isEmpty());
}

// Only the latest refresh started counts: an older reply that lands later describes an older list.
TEST_F(FriendsBadgeTest, OverlappingRefreshesLeaveTheLatestStartedOne)
{
    FriendsBadge &counts = bound({1});
    server.on(kBadgeRoute, QList<FakeReply>{FakeReply::never(), pendingReply({1, 2})});
    test::Started<void> older(counts.refresh());
    ASSERT_TRUE(spinUntil([&] { return server.count(kBadgeRoute) == 2; }));
    runTask(counts.refresh());
    EXPECT_EQ(counts.pending(), 2);
    EXPECT_EQ(idsOf(counts.takeArrivals()), QList<qint64>{2});

    server.answerHeld(pendingReply({1, 2, 3, 4, 5}));
    ASSERT_TRUE(older.waitDone());
    EXPECT_EQ(counts.pending(), 2);
    EXPECT_TRUE(counts.takeArrivals().isEmpty());
}

TEST_F(FriendsBadgeTest, PushesCountAtOnceAndTellOnceInTheBackground)
{
    FriendsBadge &counts = bound({1});
    counts.markReadIds({1, 7});
    EXPECT_EQ(counts.unread(), 0);

    // A read request pushed: nothing unread, but a refresh all the same.
    const int polls = server.count(kBadgeRoute);
    push(QStringLiteral(R"({"t":"friend_request","from_accid":"p7","request_id":7})"));
    EXPECT_EQ(counts.unread(), 0);
    EXPECT_TRUE(spinUntil([&] { return server.count(kBadgeRoute) == polls + 1; }));
    EXPECT_TRUE(notices.isEmpty()) << "in the foreground";

    counts.didChangeAppLifecycleState(AppLifecycleState::Hidden);
    server.on(kBadgeRoute, FakeReply::never()); // the count below comes from the push alone
    push(QStringLiteral(R"({"t":"friend_request","from_accid":"p8","nickname":"小八","request_id":8})"));
    EXPECT_EQ(counts.unread(), 1);
    ASSERT_EQ(notices.size(), 1);
    EXPECT_EQ(notices.last(), (FriendNotice{QStringLiteral("p8"), QStringLiteral("新的朋友"),
                                            QStringLiteral("小八 请求添加你为好友"), QStringLiteral("request")}));

    const QString accepted = QStringLiteral(R"({"t":"friend_accepted","from_accid":"p9","request_id":9})");
    push(accepted);
    push(accepted);
    push(QStringLiteral(R"({"t":"friend_accepted","from_accid":"p9"})"));
    EXPECT_EQ(notices.size(), 2) << "one acceptance, one notice";
    EXPECT_EQ(notices.last().title, QStringLiteral("对方同意"));

    // The consent watch told of p5's acceptance first, on this badge's claims.
    EXPECT_TRUE(notifyFriendAcceptedAway(counts.noticeRoute(), QStringLiteral("p5"), QStringLiteral("小五")));
    push(QStringLiteral(R"({"t":"friend_accepted","from_accid":"p5","request_id":5})"));
    EXPECT_EQ(notices.size(), 3);
    EXPECT_EQ(notices.last().body, QStringLiteral("小五 已同意你的好友申请"));
    server.answerHeld(pendingReply({1}));
}

TEST_F(FriendsBadgeTest, HiddenPollsNothingAndComingBackRefreshesAtOnce)
{
    FriendsBadge &counts = bound({1});
    EXPECT_TRUE(counts.pollArmed());
    const int polls = server.count(kBadgeRoute);
    time.advance(FriendsBadge::kPollPeriod);
    EXPECT_TRUE(spinUntil([&] { return server.count(kBadgeRoute) == polls + 1; }));

    counts.didChangeAppLifecycleState(AppLifecycleState::Hidden);
    EXPECT_FALSE(counts.pollArmed());
    time.advance(FriendsBadge::kPollPeriod * 3);
    for (int turn = 0; turn < 5; ++turn)
        QCoreApplication::processEvents();
    EXPECT_EQ(server.count(kBadgeRoute), polls + 1);

    server.on(kBadgeRoute, pendingReply({1, 2}));
    counts.didChangeAppLifecycleState(AppLifecycleState::Resumed);
    EXPECT_TRUE(counts.pollArmed());
    EXPECT_TRUE(spinUntil([&] { return counts.pending() == 2; }));
}

TEST_F(FriendsBadgeTest, ReadIdsAreKeptPerAccount)
{
    FriendsBadge &counts = bound({1, 2});
    counts.markReadIds({1});
    ASSERT_TRUE(spinUntil([&] { return !storage->values().isEmpty(); }));
    counts.unbind();

    FriendsBadge &next = bound({1, 2});
    EXPECT_TRUE(spinUntil([&] { return next.unread() == 1; })) << "the read id came back from storage";
}

} // namespace
} // namespace orvane::test
