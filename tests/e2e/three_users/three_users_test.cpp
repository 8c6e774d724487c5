#include "three_users_fixture.h"

#include "devserver/server/dev_accounts.h"
#include "platform/memory_secure_storage.h"
#include "run_task.h"

#include <QJsonDocument>
#include <QSet>

namespace orvane::test {
namespace {

// The users register through the development server and sign in through their windows:
// A and B on the desktop sign-in window, C on the phone sign-in page with a mailed code.
TEST_F(ThreeUsersTest, Step0EveryUserSignsInThroughItsOwnWindow)
{
    run->a = startDesktop(QStringLiteral("a"));
    run->b = startDesktop(QStringLiteral("b"));
    run->c = std::make_unique<ProcessWindow>();
    run->c->name = QStringLiteral("c");
    const struct
    {
        UserWindow *window;
        QString email;
        QString nickname;
    } users[] = {{run->a.get(), QStringLiteral("a@example.test"), QStringLiteral("艾丽丝")},
                 {run->b.get(), QStringLiteral("b@example.test"), QStringLiteral("鲍勃")},
                 {run->c.get(), QStringLiteral("c@example.test"), QStringLiteral("陈晨")}};
    for (const auto &user : users) {
        user.window->email = user.email;
        user.window->nickname = user.nickname;
        user.window->accid = registerNamed(user.email, user.nickname).accid;
    }
    DevAccount account = *run->server->accounts().byEmail(run->c->email);
    account.deviceVerification = true;
    run->server->accounts().update(account);

    ASSERT_TRUE(run->a->root && run->b->root);
    ASSERT_TRUE(startPhone(*run->c)) << "the phone engine's process starts";
    ASSERT_NO_FATAL_FAILURE(signInOnDesktop(*run->a));
    ASSERT_NO_FATAL_FAILURE(signInOnDesktop(*run->b));
    ASSERT_NO_FATAL_FAILURE(signInOnPhone(*run->c));
    shoot(*run->a, QStringLiteral("02-home"));
    shoot(*run->c, QStringLiteral("02-home"));
}

} // namespace
} // namespace orvane::test

namespace orvane::test {
namespace {

// From the desktop contacts: 添加朋友, the other's account, the profile's 添加到通讯录 with a
// greeting, 发送; the framed pages are closed again.
void requestFriend(UserWindow &from, UserWindow &to, const QString &greeting)
{
    auto waitFor = [](const std::function<bool()> &condition) { return ThreeUsersTestAccess::waitFor(condition); };
    ASSERT_TRUE(from.click(QStringLiteral("dsk-nav-contacts")));
    ASSERT_TRUE(waitFor([&] { return from.shows(QStringLiteral("dsk-add-friend")); }));
    ASSERT_TRUE(from.click(QStringLiteral("dsk-add-friend")));
    ASSERT_TRUE(waitFor([&] { return from.shows(QStringLiteral("addSearch-query")); }));
    ASSERT_TRUE(from.type(QStringLiteral("addSearch-query"), to.accid));
    ASSERT_TRUE(from.click(QStringLiteral("addSearch-go")));
    ASSERT_TRUE(waitFor([&] { return from.shows(QStringLiteral("friendProfile-add")); }));
    EXPECT_EQ(from.textOf(QStringLiteral("friendProfile-name")), to.nickname);
    ASSERT_TRUE(from.click(QStringLiteral("friendProfile-add")));
    ASSERT_TRUE(waitFor([&] { return from.shows(QStringLiteral("friendProfile-add-message")); }));
    ASSERT_TRUE(from.type(QStringLiteral("friendProfile-add-message"), greeting));
    ASSERT_TRUE(from.click(QStringLiteral("friendProfile-add-send")));
    ASSERT_TRUE(waitFor([&] { return !from.shows(QStringLiteral("friendProfile-add-message")); }));
    while (from.shows(QStringLiteral("appBarBack")))
        ASSERT_TRUE(from.click(QStringLiteral("appBarBack")));
}

// The phone's 通讯录 tab shows the request's badge; 新的朋友 lists it and 接受 accepts it.
void acceptOnPhone(UserWindow &phone, UserWindow &from)
{
    auto waitFor = [](const std::function<bool()> &condition) { return ThreeUsersTestAccess::waitFor(condition); };
    ASSERT_TRUE(phone.click(QStringLiteral("homeTabContacts")));
    ASSERT_TRUE(waitFor([&] { return phone.shows(QStringLiteral("contactsRequestBadge")); }))
        << phone.names().join(' ').toStdString();
    ASSERT_TRUE(phone.click(QStringLiteral("contactsEntry-requests")));
    ASSERT_TRUE(waitFor([&] { return !phone.names(QStringLiteral("friendRequest-accept-")).isEmpty(); }))
        << phone.names().join(' ').toStdString();
    EXPECT_TRUE(phone.texts().contains(from.nickname)) << phone.texts().join('|').toStdString();
    ThreeUsersTestAccess::shootNow(phone, QStringLiteral("16-phone-new-friends"));
    ASSERT_TRUE(phone.click(phone.names(QStringLiteral("friendRequest-accept-")).first()));
    // The server holds the friendship; the page reloads its requests.
    ASSERT_TRUE(waitFor([&] { return ThreeUsersTestAccess::friendsOf(phone).contains(from.accid); }));
    ASSERT_TRUE(waitFor([&] { return !phone.shows(QStringLiteral("friends-loading")); }));
    ThreeUsersTestAccess::shootNow(phone, QStringLiteral("17-phone-accepted"));
    ASSERT_TRUE(phone.click(QStringLiteral("appBarBack")));
    // The phone's list shows the new friend.
    ASSERT_TRUE(waitFor([&] { return phone.rowTexts(QStringLiteral("contactsList")).join('|').contains(from.nickname); }))
        << phone.names().join(' ').toStdString() << " / " << phone.rowTexts(QStringLiteral("contactsList")).join('|').toStdString();
}

// Types into the open chat's composer and sends; the bubble shows in the sender's own chat.
void say(UserWindow &window, const QString &text)
{
    ASSERT_TRUE(ThreeUsersTestAccess::waitFor([&] { return window.shows(QStringLiteral("dskComposerField")); }))
        << window.names().join(' ').toStdString();
    ASSERT_TRUE(window.type(QStringLiteral("dskComposerField"), text));
    ASSERT_TRUE(window.click(QStringLiteral("dskComposerSend")));
    ASSERT_TRUE(ThreeUsersTestAccess::waitFor(
        [&] { return window.rowTexts(QStringLiteral("chatMessageList")).contains(text); }))
        << window.rowTexts(QStringLiteral("chatMessageList")).join('|').toStdString();
}

TEST_F(ThreeUsersTest, Step1FriendsFindEachOtherAndTalk)
{
    LocalWindow &a = *run->a;
    LocalWindow &b = *run->b;
    ProcessWindow &c = *run->c;
    ASSERT_NO_FATAL_FAILURE(requestFriend(a, b, QStringLiteral("我是艾丽丝")));
    shoot(a, QStringLiteral("11-friend-request"));
    // The pushed request reaches B's badges at once (the poll alone would take up to 30 s):
    // on the rail, then on the 新的朋友 entry.
    ASSERT_TRUE(waitFor([&] { return b.shows(QStringLiteral("dsk-nav-contacts-badge")); }, std::chrono::seconds(5)));
    ASSERT_TRUE(b.click(QStringLiteral("dsk-nav-contacts")));
    ASSERT_TRUE(waitFor([&] { return b.shows(QStringLiteral("dsk-new-friends-badge")); }, std::chrono::seconds(5)));
    EXPECT_EQ(b.widget(QStringLiteral("dsk-new-friends-badge")).value("accessibleName").toString(), QStringLiteral("1"));
    shoot(b, QStringLiteral("12-new-friend-badge"));
    ASSERT_TRUE(b.click(QStringLiteral("dsk-new-friends")));
    ASSERT_TRUE(waitFor([&] { return !b.names(QStringLiteral("dsk-friend-request-")).isEmpty(); }));
    const QString row = b.names(QStringLiteral("dsk-friend-request-")).first();
    EXPECT_EQ(b.widget(row).value("accessibleName").toString(), a.nickname);
    ASSERT_TRUE(b.click(row));
    ASSERT_TRUE(waitFor([&] { return b.shows(QStringLiteral("dsk-friend-card-accept")); }));
    EXPECT_EQ(b.textOf(QStringLiteral("dsk-friend-card-name")), a.nickname);
    // The greeting came with the request.
    const FriendRequestsPage inbox =
        runTask(run->client->friendRequestsList(b.current().token, QStringLiteral("in"), 50, QStringLiteral("pending")));
    ASSERT_EQ(inbox.items.size(), 1);
    EXPECT_EQ(inbox.items.first().message, QStringLiteral("我是艾丽丝"));
    shoot(b, QStringLiteral("13-new-friends"));
    ASSERT_TRUE(b.click(QStringLiteral("dsk-friend-card-accept")));
    // Both contact lists show the other with the home's next reload (every 8 s).
    ASSERT_TRUE(waitFor([&] { return a.rowTexts(QStringLiteral("dsk-contacts")).join('|').contains(b.nickname); }, std::chrono::seconds(12)))
        << a.rowTexts(QStringLiteral("dsk-contacts")).join('|').toStdString();
    ASSERT_TRUE(waitFor([&] { return b.rowTexts(QStringLiteral("dsk-contacts")).join('|').contains(a.nickname); }, std::chrono::seconds(12)))
        << b.rowTexts(QStringLiteral("dsk-contacts")).join('|').toStdString();
    shoot(a, QStringLiteral("14-contacts"));
    // A writes to B from B's card; B finds the conversation in the list and answers.
    ASSERT_TRUE(a.clickRow(QStringLiteral("dsk-contacts"), b.nickname));
    ASSERT_TRUE(waitFor([&] { return a.shows(QStringLiteral("dsk-card-message")); }));
    ASSERT_TRUE(a.click(QStringLiteral("dsk-card-message")));
    ASSERT_NO_FATAL_FAILURE(say(a, QStringLiteral("你好，鲍勃")));
    ASSERT_TRUE(b.click(QStringLiteral("dsk-nav-messages")));
    ASSERT_TRUE(waitFor([&] { return b.rowTexts(QStringLiteral("dsk-rows")).join('|').contains(a.nickname); }))
        << b.rowTexts(QStringLiteral("dsk-rows")).join('|').toStdString();
    ASSERT_TRUE(b.clickRow(QStringLiteral("dsk-rows"), a.nickname));
    ASSERT_TRUE(waitFor([&] { return b.rowTexts(QStringLiteral("chatMessageList")).contains(QStringLiteral("你好，鲍勃")); }));
    ASSERT_NO_FATAL_FAILURE(say(b, QStringLiteral("你好，艾丽丝")));
    ASSERT_TRUE(waitFor([&] { return a.rowTexts(QStringLiteral("chatMessageList")).contains(QStringLiteral("你好，艾丽丝")); }))
        << a.rowTexts(QStringLiteral("chatMessageList")).join('|').toStdString();
    shoot(a, QStringLiteral("15-chat"));
    shoot(b, QStringLiteral("15-chat"));

    // A and C: C answers on the phone.
    ASSERT_NO_FATAL_FAILURE(requestFriend(a, c, QStringLiteral("我是艾丽丝")));
    ASSERT_NO_FATAL_FAILURE(acceptOnPhone(c, a));
    // B and C the same way.
    ASSERT_NO_FATAL_FAILURE(requestFriend(b, c, QStringLiteral("我是鲍勃")));
    ASSERT_NO_FATAL_FAILURE(acceptOnPhone(c, b));
    shoot(c, QStringLiteral("18-phone-contacts"));
    for (LocalWindow *window : {&a, &b}) {
        ASSERT_TRUE(window->click(QStringLiteral("dsk-nav-contacts")));
        EXPECT_TRUE(waitFor([&] { return window->rowTexts(QStringLiteral("dsk-contacts")).join('|').contains(c.nickname); },
                            std::chrono::seconds(12)))
            << window->name.toStdString() << ": " << window->rowTexts(QStringLiteral("dsk-contacts")).join('|').toStdString();
    }
    QStringList friendsOfC = friendsOf(c);
    friendsOfC.sort();
    QStringList expected{a.accid, b.accid};
    expected.sort();
    EXPECT_EQ(friendsOfC, expected);
}

} // namespace
} // namespace orvane::test
