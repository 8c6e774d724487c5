/*
 * Runs the card sharing flow against the development server with a friendship that ends after the
 * picker has loaded. The constructor makes the two accounts friends; the test then lets one remove
 * the other behind the open picker and picks him. It checks that the refusal is reported and that
 * no message or conversation is left.
 */
#include "friends_dev_fixture.h"

#include "friends/card_share_flow.h"
#include "friends/friend_picker_page.h"
#include "friends/friend_picker_state.h"

namespace orvane::test {
namespace {

// 艾丽丝 and 鲍勃 on the development server, friends until one of them ends it.
class CardShareDevServerTest : public FriendsDevFixture
{
protected:
    CardShareDevServerTest()
    {
        // The two calls run one after the other because accepting needs the id of the request just
        // made.
        const FriendRequestItem asked = runTask(client->friendRequestCreate(bob.token, {}, alice.accid));
        runTask(client->friendRequestAccept(alice.token, asked.id));
    }
};

TEST_F(CardShareDevServerTest, ACardForSomeoneWhoIsNoLongerAFriendIsRefusedAndNothingIsSent)
{
    FriendScreens screens;
    screens.client = client;
    screens.session = alice;
    QPointer<QWidget> caller = push(new QWidget);
    ChatCard card;
    card.type = QStringLiteral("contact");
    card.accid = alice.accid;
    card.name = QStringLiteral("艾丽丝");
    QStringList reports;
    // The callback holds reports by reference, so the list is declared first and outlives the
    // flow.
    Started<void> flow(recommendShareCard(card, caller, screens, [&reports](const QString &text) { reports.append(text); }));
    ASSERT_TRUE(spinUntil([&] { return find(QStringLiteral("cardShare-contact")); }));
    friendsClick(find(QStringLiteral("cardShare-contact")));
    ASSERT_TRUE(spinUntil([&] { return top() && top()->objectName() == QStringLiteral("friendPickerPage"); }));
    auto *picker = dynamic_cast<FriendPickerPage *>(top());
    ASSERT_TRUE(picker);
    ASSERT_TRUE(spinUntil([picker] { return !picker->state()->loading(); }));
    ASSERT_EQ(picker->state()->shown().size(), 1);
    EXPECT_EQ(picker->state()->shown().first().accid, bob.accid);

    // 鲍勃 ends the friendship while the picker still offers him.
    runTask(client->friendDelete(alice.accid, bob.token));
    picker->clickFriend(bob.accid);
    ASSERT_TRUE(flow.waitDone());
    EXPECT_EQ(reports, QStringList{QStringLiteral("请先添加对方为好友")});
    // The flow stops at opening the conversation: that request is refused, so no message request
    // follows.
    EXPECT_EQ(served(QStringLiteral("POST /api/v1/conversations")), 1);
    EXPECT_EQ(served(QStringLiteral("POST /api/v1/conversations/"), QStringLiteral("/messages")), 0);
    EXPECT_TRUE(runTask(client->listConversations(alice.token)).isEmpty());
}

} // namespace
} // namespace orvane::test
