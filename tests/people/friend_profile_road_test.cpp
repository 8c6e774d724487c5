/*
 * Walks one friend request through real pages against the development server. A search by e-mail
 * opens a profile page, the profile sends the request, and the other account accepts it through
 * direct client calls with its own token. One poll of the consent watch then carries the
 * acceptance back to the page that is still open. The steps build on each other, so most wait for
 * what the last one put on screen.
 */
#include "../friends/friends_dev_fixture.h"

#include "contacts/friend_consent_watch.h"
#include "friends/add_friend_page.h"
#include "friends/friend_profile_state.h"
#include "people/friend_profile_page.h"
#include "shot.h"

namespace orvane::test {
namespace {

// 艾丽丝 finds 鲍勃 by his e-mail on the development server and asks him to be friends from
// his profile; he accepts, and her open profile of him turns into a friend's.
class FriendProfileRoadTest : public FriendsDevFixture
{
protected:
    FriendScreens aliceScreens()
    {
        FriendScreens screens;
        screens.client = client;
        screens.session = alice;
        // A found person's profile goes over the add-friend page, as the desktop pushes it.
        screens.openPerson = [this](const FriendOpening &opening) {
            // Runs when a person is opened, not while the screens are built, so calling
            // aliceScreens() again here does not recurse.
            FriendProfileInputs inputs;
            inputs.screens = aliceScreens();
            inputs.opening = opening;
            profile = new FriendProfilePage(std::move(inputs));
            stack->push(profile, {QStringLiteral("friendProfile")});
        };
        return screens;
    }

    QString labelText(const QString &key) const
    {
        const auto *label = find<QLabel>(key);
        return label ? label->text() : QStringLiteral("<none>");
    }

    bool shows(const QString &key) const
    {
        const QWidget *widget = find(key);
        return widget && widget->isVisible();
    }

    // Null until the search opens a profile, which is why the first wait checks the pointer before
    // asking for its state.
    QPointer<FriendProfilePage> profile;
};

TEST_F(FriendProfileRoadTest, AliceFindsBobAsksHimAndHisConsentTurnsHerOpenProfileIntoAFriends)
{
    push(new AddFriendPage(aliceScreens()));
    auto *query = find<QLineEdit>(QStringLiteral("addSearch-query"));
    ASSERT_TRUE(query);
    query->setText(QStringLiteral("bob@example.test"));
    friendsClick(find(QStringLiteral("addSearch-go")));
    ASSERT_TRUE(spinUntil([this] { return profile && profile->state().loaded(); }));
    friendsPump();
    EXPECT_EQ(profile->state().accid(), bob.accid);
    EXPECT_EQ(labelText(QStringLiteral("friendProfile-title")), QStringLiteral("名片预览"));
    EXPECT_EQ(labelText(QStringLiteral("friendProfile-name")), QStringLiteral("鲍勃"));
    EXPECT_EQ(labelText(QStringLiteral("friendProfile-source")), QStringLiteral("对方通过搜索添加"));

    friendsClick(find(QStringLiteral("friendProfile-add")));
    ASSERT_TRUE(spinUntil([this] { return shows(QStringLiteral("friendProfile-add-message")); }));
    friendsType(find(QStringLiteral("friendProfile-add-message")), QStringLiteral("我是艾丽丝"));
    friendsClick(find(QStringLiteral("friendProfile-add-send")));
    ASSERT_TRUE(spinUntil([this] { return shows(QStringLiteral("friendProfile-waiting")); }));
    EXPECT_TRUE(FriendConsentWatch::instance().isWatching(bob.accid));

    const FriendRequestsPage incoming =
        runTask(client->friendRequestsList(bob.token, QStringLiteral("in"), 50, QStringLiteral("pending")));
    // Counts every pending request to Bob, so one left over from another run would fail here.
    ASSERT_EQ(incoming.items.size(), 1);
    EXPECT_EQ(incoming.items.first().message.value_or(QString()), QStringLiteral("我是艾丽丝"));
    runTask(client->friendRequestAccept(bob.token, incoming.items.first().id));

    // The watch's next look finds the consent while the page still shows him.
    runTask(FriendConsentWatch::instance().pollOnce());
    // The poll was run by hand, so the test depends on no timer; the page still needs the event
    // loop to take up the news.
    ASSERT_TRUE(spinUntil([this] { return profile->state().isFriend(); }));
    friendsPump();
    EXPECT_TRUE(toasts().contains(QStringLiteral("对方同意")));
    EXPECT_FALSE(shows(QStringLiteral("friendProfile-waiting")));
    EXPECT_TRUE(shows(QStringLiteral("friendProfile-send")));
    // Consent ends the watch on this person, so he is not polled for again.
    EXPECT_FALSE(FriendConsentWatch::instance().isWatching(bob.accid));
}

} // namespace
} // namespace orvane::test
