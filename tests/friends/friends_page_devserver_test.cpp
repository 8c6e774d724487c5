/*
 * Plays one friend request from end to end against the development server instead of canned
 * replies. Bob's request goes in through the API, Alice's requests page loads it and takes a
 * double click, and the outcome is read from the page, the server's log and Alice's friend list.
 * The server, the badge and the page share one manual clock, so the request falls under today's
 * header.
 */
#include "friends_dev_fixture.h"

#include "contacts/friends_badge.h"
#include "friends/friends_page.h"
#include "shot.h"
#include "ui/kit/ovix_button.h"


namespace orvane::test {
namespace {

// Two people on the development server: 鲍勃 asks 艾丽丝 to be friends, and 艾丽丝 answers on
// her requests page.
class FriendsPageDevServerTest : public FriendsDevFixture
{
protected:
    FriendsPageDevServerTest()
    {
        // The badge is built from these deps, so the timers must be set first.
        badgeDeps.timers = &time;
        badge = std::make_unique<FriendsBadge>(badgeDeps);
    }

    ~FriendsPageDevServerTest() override
    {
        // The pages go before the badge their links reach.
        friendsPump();
        delete stack;
        // The base destructors delete the stack too, and null makes that harmless. Leaving the
        // deletion to them would be too late, since the badge is a member of this class and is
        // gone before they run.
        stack = nullptr;
        friendsPump();
        badge.reset();
    }

    // The marker keeps a missing label apart from one whose text is empty.
    QString labelText(const QString &key) const
    {
        const auto *label = find<QLabel>(key);
        return label ? label->text() : QStringLiteral("<none>");
    }

    FriendsBadgeDeps badgeDeps;
    std::unique_ptr<FriendsBadge> badge;
};

TEST_F(FriendsPageDevServerTest, BobAsksAliceAcceptsWithADoubleClickAndBobIsHerFriend)
{
    // Sent before the page opens, so its first load already contains the request.
    const FriendRequestItem asked =
        runTask(client->friendRequestCreate(bob.token, QStringLiteral("我是鲍勃"), alice.accid));
    FriendScreens screens;
    screens.client = client;
    screens.session = alice;
    QList<qint64> seen;
    FriendsPageLinks links;
    const FriendRequestsMarkRead onBadge = friendsBadgeMarkRead(*badge, client, alice.token);
    // Records the ids and still passes them to the badge, so the test watches the real path and
    // does not replace it.
    links.markRead = [&seen, onBadge](const QList<qint64> &ids) {
        seen.append(ids);
        onBadge(ids);
    };
    links.clock = &time;
    auto *page = push(new FriendsPage(screens, links));
    ASSERT_TRUE(spinUntil([page] { return !page->state()->loading(); }));
    friendsPump();

    const QString id = QString::number(asked.id);
    EXPECT_TRUE(find(QStringLiteral("friendRequestGroup-今天")));
    EXPECT_EQ(labelText(QStringLiteral("friendsRequestBannerText")), QStringLiteral("鲍勃 请求添加你为朋友"));
    EXPECT_EQ(labelText(QStringLiteral("friendRequest-message-") + id), QStringLiteral("我是鲍勃"));
    // The request is pending, so showing it reports its id, and reports it once.
    EXPECT_EQ(seen, QList<qint64>{asked.id});
    {
        ShotFont font;
        EXPECT_TRUE(shotShowsContent(window, QStringLiteral("friends_requests_devserver.png")));
    }

    auto *accept = find<OvixButton>(QStringLiteral("friendRequest-accept-") + id);
    ASSERT_TRUE(accept);
    friendsDoubleClick(accept);
    ASSERT_TRUE(spinUntil([&] { return labelText(QStringLiteral("friendRequest-status-") + id) == QStringLiteral("已同意"); }));
    friendsPump();
    // Counted in the server's log: the second press of the double click must not have sent another
    // accept.
    EXPECT_EQ(served(QStringLiteral("POST /api/v1/friends/requests/") + id + QStringLiteral("/accept")), 1);
    EXPECT_EQ(toasts(), QStringList{QStringLiteral("已同意")});
    EXPECT_FALSE(find(QStringLiteral("friendsRequestBanner")));

    // Read with Alice's token through the API and not from the page, which shows that the server
    // itself recorded the friendship.
    QStringList friends;
    for (const FriendInfo &person : runTask(client->friendsList(alice.token, 100, {}, {})).items)
        friends.append(person.accid);
    EXPECT_EQ(friends, QStringList{bob.accid});
}

} // namespace
} // namespace orvane::test
