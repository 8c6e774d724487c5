#include "friends_fixture.h"

#include "core/api/auth_api.h"
#include "devserver/server/dev_accounts.h"
#include "devserver/server/dev_server.h"
#include "friends/card_share_flow.h"
#include "friends/friend_picker_page.h"
#include "friends/friend_picker_state.h"
#include "manual_time.h"

namespace orvane::test {
namespace {

// 艾丽丝 and 鲍勃 on the development server, friends until one of them ends it.
class CardShareDevServerTest : public FriendsFixture
{
protected:
    CardShareDevServerTest()
    {
        QObject::connect(&dev, &DevServer::logged, &dev, [this](const QString &line) { log.append(line); });
        EXPECT_TRUE(dev.start());
        client = std::make_shared<IoCoreClient>(dev.apiBase(), time);
        alice = signUp(QStringLiteral("alice@example.test"), QStringLiteral("艾丽丝"));
        bob = signUp(QStringLiteral("bob@example.test"), QStringLiteral("鲍勃"));
        const FriendRequestItem asked = runTask(client->friendRequestCreate(bob.token, {}, alice.accid));
        runTask(client->friendRequestAccept(alice.token, asked.id));
    }

    ~CardShareDevServerTest() override
    {
        friendsPump();
        delete stack;
        stack = nullptr;
        friendsPump();
        // Nothing of the client outlives the server and the clock it was made with.
        client.reset();
    }

    SessionInfo signUp(const QString &email, const QString &nickname)
    {
        dev.accounts().create(email, nickname, QStringLiteral("Passw0rd!"));
        return runTask(client->login(kDesktopDeviceName, email, QStringLiteral("Passw0rd!"), QStringLiteral("windows"),
                                     QString(), QStringLiteral("device-1")));
    }

    // The server's log lines of requests whose method and path start with the text.
    int served(const QString &methodAndPath, const QString &ending = {}) const
    {
        int count = 0;
        for (const QString &entry : log) {
            const QString request = entry.section(QStringLiteral(" -> "), 0, 0);
            count += request.startsWith(methodAndPath) && request.endsWith(ending);
        }
        return count;
    }

    ManualTime time;
    DevServer dev{DevServer::Options{}, time, time};
    QStringList log;
    SessionInfo alice;
    SessionInfo bob;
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
    EXPECT_EQ(served(QStringLiteral("POST /api/v1/conversations")), 1);
    EXPECT_EQ(served(QStringLiteral("POST /api/v1/conversations/"), QStringLiteral("/messages")), 0);
    EXPECT_TRUE(runTask(client->listConversations(alice.token)).isEmpty());
}

} // namespace
} // namespace orvane::test
