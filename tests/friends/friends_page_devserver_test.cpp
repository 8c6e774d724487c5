#include "friends_fixture.h"

#include "contacts/friends_badge.h"
#include "core/api/auth_api.h"
#include "devserver/server/dev_accounts.h"
#include "devserver/server/dev_server.h"
#include "friends/friends_page.h"
#include "manual_time.h"
#include "shot.h"
#include "ui/kit/ovix_button.h"

#include <QRegularExpression>

namespace orvane::test {
namespace {

// Two people on the development server: 鲍勃 asks 艾丽丝 to be friends, and 艾丽丝 answers on
// her requests page.
class FriendsPageDevServerTest : public FriendsFixture
{
protected:
    FriendsPageDevServerTest()
    {
        QObject::connect(&dev, &DevServer::logged, &dev, [this](const QString &line) { log.append(line); });
        EXPECT_TRUE(dev.start());
        client = std::make_shared<IoCoreClient>(dev.apiBase(), time);
        badgeDeps.timers = &time;
        badge = std::make_unique<FriendsBadge>(badgeDeps);
        alice = signUp(QStringLiteral("alice@example.test"), QStringLiteral("艾丽丝"));
        bob = signUp(QStringLiteral("bob@example.test"), QStringLiteral("鲍勃"));
    }

    ~FriendsPageDevServerTest() override
    {
        friendsPump();
        delete stack;
        stack = nullptr;
        friendsPump();
        // Nothing of the client outlives the server and the clock it was made with.
        badge.reset();
        client.reset();
    }

    SessionInfo signUp(const QString &email, const QString &nickname)
    {
        dev.accounts().create(email, nickname, QStringLiteral("Passw0rd!"));
        return runTask(client->login(kDesktopDeviceName, email, QStringLiteral("Passw0rd!"), QStringLiteral("windows"),
                                     QString(), QStringLiteral("device-1")));
    }

    // The server's log lines of this request.
    int served(const QString &methodAndPath) const
    {
        const QRegularExpression line(QStringLiteral("^") + QRegularExpression::escape(methodAndPath) +
                                      QStringLiteral(" -> "));
        int count = 0;
        for (const QString &entry : log)
            if (line.match(entry).hasMatch())
                ++count;
        return count;
    }

    QString labelText(const QString &key) const
    {
        const auto *label = find<QLabel>(key);
        return label ? label->text() : QStringLiteral("<none>");
    }

    ManualTime time;
    DevServer dev{DevServer::Options{}, time, time};
    QStringList log;
    FriendsBadgeDeps badgeDeps;
    std::unique_ptr<FriendsBadge> badge;
    SessionInfo alice;
    SessionInfo bob;
};

TEST_F(FriendsPageDevServerTest, BobAsksAliceAcceptsWithADoubleClickAndBobIsHerFriend)
{
    const FriendRequestItem asked =
        runTask(client->friendRequestCreate(bob.token, QStringLiteral("我是鲍勃"), alice.accid));
    FriendScreens screens;
    screens.client = client;
    screens.session = alice;
    QList<qint64> seen;
    FriendsPageLinks links;
    const FriendRequestsMarkRead onBadge = friendsBadgeMarkRead(*badge, client, alice.token);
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
    EXPECT_EQ(served(QStringLiteral("POST /api/v1/friends/requests/") + id + QStringLiteral("/accept")), 1);
    EXPECT_EQ(toasts(), QStringList{QStringLiteral("已同意")});
    EXPECT_FALSE(find(QStringLiteral("friendsRequestBanner")));

    QStringList friends;
    for (const FriendInfo &person : runTask(client->friendsList(alice.token, 100, {}, {})).items)
        friends.append(person.accid);
    EXPECT_EQ(friends, QStringList{bob.accid});
}

} // namespace
} // namespace orvane::test
