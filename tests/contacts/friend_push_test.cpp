#include "contacts/friend_push.h"
#include "contacts/friend_read_cursor.h"

#include "run_task.h"

#include <gtest/gtest.h>

namespace orvane {
namespace {

struct FriendPushCase
{
    const char *name;
    std::optional<QString> content;
    std::optional<FriendPush> expected;
};

class FriendPushOfTest : public ::testing::TestWithParam<FriendPushCase>
{
};

FriendPush friendPushFixture(QString t, QString from, std::optional<qint64> id)
{
    return FriendPush{std::move(t), std::move(from), std::nullopt, std::nullopt, id};
}

TEST_P(FriendPushOfTest, ReadsOnlyWellFormedFriendEvents)
{
    EXPECT_EQ(friendPushOf(GetParam().content), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Contents, FriendPushOfTest,
    ::testing::Values(
        FriendPushCase{"RequestWithNumberId", QStringLiteral(R"({"t":"friend_request","from_accid":"  u1 ","request_id":17})"),
                       friendPushFixture(QStringLiteral("friend_request"), QStringLiteral("u1"), 17)},
        FriendPushCase{"TextIdIsNoId", QStringLiteral(R"({"t":"friend_request","from_accid":"u1","request_id":"17"})"),
                       friendPushFixture(QStringLiteral("friend_request"), QStringLiteral("u1"), std::nullopt)},
        FriendPushCase{"WholeFloatId", QStringLiteral(R"({"t":"friend_accepted","from_accid":"u1","request_id":17.0})"),
                       friendPushFixture(QStringLiteral("friend_accepted"), QStringLiteral("u1"), 17)},
        FriendPushCase{"FractionId", QStringLiteral(R"({"t":"friend_rejected","from_accid":"u1","request_id":17.5})"),
                       friendPushFixture(QStringLiteral("friend_rejected"), QStringLiteral("u1"), std::nullopt)},
        FriendPushCase{"ZeroId", QStringLiteral(R"({"t":"friend_request","from_accid":"u1","request_id":0})"),
                       friendPushFixture(QStringLiteral("friend_request"), QStringLiteral("u1"), std::nullopt)},
        FriendPushCase{"NegativeId", QStringLiteral(R"({"t":"friend_request","from_accid":"u1","request_id":-3})"),
                       friendPushFixture(QStringLiteral("friend_request"), QStringLiteral("u1"), std::nullopt)},
        FriendPushCase{"OtherType", QStringLiteral(R"({"t":"friend_added","from_accid":"u1"})"), std::nullopt},
        FriendPushCase{"BlankSender", QStringLiteral(R"({"t":"friend_request","from_accid":"  "})"), std::nullopt},
        FriendPushCase{"Array", QStringLiteral(R"(["friend_request"])"), std::nullopt},
        FriendPushCase{"NoFriendWord", QStringLiteral(R"({"t":"team_notice"})"), std::nullopt},
        FriendPushCase{"NotJson", QStringLiteral("friend_request"), std::nullopt},
        FriendPushCase{"Absent", std::nullopt, std::nullopt}),
    [](const ::testing::TestParamInfo<FriendPushCase> &info) { return std::string(info.param.name); });

TEST(FriendPushTest, TextsAndKeysFollowTheEvent)
{
    const auto push = friendPushOf(QStringLiteral(
        R"({"t":"friend_request","from_accid":"u1","nickname":"   ","message":"  ","request_id":17})"));
    ASSERT_TRUE(push);
    EXPECT_TRUE(push->isRequest());
    EXPECT_EQ(friendPushDisplayName(*push), QStringLiteral("用户"));
    EXPECT_EQ(friendPushNoticeBody(*push), QStringLiteral("用户 请求添加你为好友")) << "a blank message adds no colon";
    EXPECT_EQ(friendPushDedupKey(*push), QStringLiteral("friend_request:17"));

    FriendPush greeting = *push;
    greeting.nickname = QStringLiteral(" 李雷 ");
    greeting.message = QStringLiteral(" 你好 ");
    EXPECT_EQ(friendPushNoticeBody(greeting), QStringLiteral("李雷 请求添加你为好友：你好"));

    FriendPush accepted = friendPushFixture(QStringLiteral("friend_accepted"), QStringLiteral("u2"), std::nullopt);
    accepted.nickname = QStringLiteral("韩梅梅");
    EXPECT_FALSE(accepted.isRequest());
    EXPECT_EQ(friendPushNoticeBody(accepted), QStringLiteral("韩梅梅 已同意你的好友申请"));
    EXPECT_EQ(friendPushDedupKey(accepted), QStringLiteral("friend_accepted:u2"));
    accepted.t = QStringLiteral("friend_rejected");
    EXPECT_EQ(friendPushNoticeBody(accepted), QStringLiteral("韩梅梅 拒绝了你的好友申请"));
}

TEST(FriendPushBusTest, ListenersHearEachPushAfterThePublishingCallReturns)
{
    FriendPushBus bus;
    QList<qint64> heard;
    QObject::connect(&bus, &FriendPushBus::pushed, [&heard](const FriendPush &push) { heard.append(*push.requestId); });
    bus.add(friendPushFixture(QStringLiteral("friend_request"), QStringLiteral("u1"), 1));
    bus.add(friendPushFixture(QStringLiteral("friend_request"), QStringLiteral("u1"), 2));
    EXPECT_TRUE(heard.isEmpty());
    ASSERT_TRUE(test::spinUntil([&heard] { return heard.size() == 2; }));
    EXPECT_EQ(heard, (QList<qint64>{1, 2}));
}

TEST(FriendReadCursorTest, ClaimsEachKeyOnceAndForgetsTheOldestBeyondTheCap)
{
    FriendReadCursor cursor;
    EXPECT_FALSE(cursor.claimNotice(QString()));
    EXPECT_EQ(cursor.claimedCount(), 0);
    EXPECT_TRUE(cursor.claimNotice(QStringLiteral("k0")));
    EXPECT_FALSE(cursor.claimNotice(QStringLiteral("k0")));
    for (int i = 1; i <= 200; ++i)
        ASSERT_TRUE(cursor.claimNotice(QStringLiteral("k%1").arg(i)));
    EXPECT_EQ(cursor.claimedCount(), 200);
    EXPECT_TRUE(cursor.claimNotice(QStringLiteral("k0"))) << "the first of 201 claims was dropped";
    EXPECT_FALSE(cursor.claimNotice(QStringLiteral("k200")));
}

TEST(FriendReadCursorTest, KeepsTheLast200ReadIdsAndCountsRepeatsEachTime)
{
    FriendReadCursor cursor;
    QList<qint64> ids;
    for (qint64 id = 1; id <= 250; ++id)
        ids.append(id);
    cursor.markRead(ids);
    EXPECT_EQ(cursor.readIds().size(), 200);
    EXPECT_FALSE(cursor.isRead(50));
    EXPECT_TRUE(cursor.isRead(51));
    EXPECT_TRUE(cursor.isRead(250));

    FriendReadCursor small;
    small.markRead({9});
    EXPECT_EQ(small.unreadCount({5, 5, 9}), 2);
}

} // namespace
} // namespace orvane
