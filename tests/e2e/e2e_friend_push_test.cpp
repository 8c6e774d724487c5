#include "e2e_fixture.h"

#include "contacts/friend_push.h"
#include "imsdk/nim_notification_records.h"
#include "imsdk/nim_notification_service.h"
#include "run_task.h"

namespace orvane::test {
namespace {

// The friend events a signed-in user hears of, as the server tells them over the IM link.
class FriendPushTest : public EndToEndTest
{
protected:
    // Every friend event the account's IM side was told of, in order.
    static void pushesOf(ImClient &im, QList<FriendPush> *into)
    {
        QObject::connect(&im.sdk->notificationService(), &NimNotificationService::customNotificationsReceived,
                         &im.sdk->notificationService(), [into](const QList<NimCustomNotification> &batch) {
                             for (const NimCustomNotification &notification : batch) {
                                 if (auto push = friendPushOf(notification.content))
                                     into->append(*push);
                             }
                         });
    }
};

// The desktop's new-friends badge polls at once on a pushed request instead of a period later,
// and the requester hears of the answer: both ride on the IM service's custom notifications.
TEST_F(FriendPushTest, ARequestAndItsAnswerReachTheOtherSideAsFriendPushes)
{
    const SessionInfo alice = registerAccount(QStringLiteral("alice@example.test"));
    const SessionInfo bob = registerAccount(QStringLiteral("bob@example.test"));
    const SessionInfo carol = registerAccount(QStringLiteral("carol@example.test"));
    std::unique_ptr<ImClient> aliceIm = signInIm(alice);
    std::unique_ptr<ImClient> bobIm = signInIm(bob);
    QList<FriendPush> toAlice;
    QList<FriendPush> toBob;
    pushesOf(*aliceIm, &toAlice);
    pushesOf(*bobIm, &toBob);

    const FriendRequestItem sent = runTask(client->friendRequestCreate(alice.token, QStringLiteral("我是爱丽丝"), bob.accid));
    ASSERT_TRUE(spinUntil([&] { return !toBob.isEmpty(); }));
    EXPECT_TRUE(toBob.first().isRequest());
    EXPECT_EQ(toBob.first().fromAccid, alice.accid);
    EXPECT_EQ(toBob.first().message, QStringLiteral("我是爱丽丝"));
    EXPECT_EQ(toBob.first().requestId, sent.id);

    runTask(client->friendRequestAccept(bob.token, sent.id));
    ASSERT_TRUE(spinUntil([&] { return !toAlice.isEmpty(); }));
    EXPECT_EQ(toAlice.first().t, kFriendPushAccepted);
    EXPECT_EQ(toAlice.first().fromAccid, bob.accid);

    const FriendRequestItem refused = runTask(client->friendRequestCreate(carol.token, {}, alice.accid));
    ASSERT_TRUE(spinUntil([&] { return toAlice.size() == 2; }));
    runTask(client->friendRequestReject(alice.token, refused.id));
    EXPECT_EQ(toBob.size(), 1) << "nobody else hears of it";
    EXPECT_EQ(toAlice.at(1).t, kFriendPushRequest);
}

} // namespace
} // namespace orvane::test
