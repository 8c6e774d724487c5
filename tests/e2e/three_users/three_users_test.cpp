#include "three_users_fixture.h"

#include "devserver/server/dev_accounts.h"
#include "platform/memory_secure_storage.h"
#include "run_task.h"
#include "devserver/server/dev_official.h"
#include "imsdk_service/im_service_side.h"
#include "imsdk_service/service_notices.h"
#include "network_threads.h"
#include "core/records/team_admin_records.h"
#include "chat/screens/chat_write_gate.h"
#include "core/transport/core_exception.h"

#include "media/av/wav_pcm_input.h"

#include <QClipboard>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPainter>
#include <QProcess>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <cstdio>

namespace orvane::test {
namespace {

// The users register through the development server and sign in through their windows:
// A and B on the desktop sign-in window, C on the phone sign-in page with a mailed code.
TEST_F(ThreeUsersTest, Step0EveryUserSignsInThroughItsOwnWindow)
{
    run->a = startDesktop(QStringLiteral("a"));
    run->b = std::make_unique<ProcessWindow>();
    run->b->name = QStringLiteral("b");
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

    ASSERT_TRUE(run->a->root);
    ASSERT_TRUE(startDesktopProcess(*run->b)) << "B's engine process starts";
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

// Back to the phone's home tabs. A back tap that lands while a page is still coming in or
// reloading is lost, so it is tapped again until the tabs show.
bool backToHomeTabs(UserWindow &phone)
{
    return ThreeUsersTestAccess::waitFor([&] {
        if (phone.shows(QStringLiteral("homeTabChats")))
            return true;
        if (phone.shows(QStringLiteral("appBarBack")))
            phone.click(QStringLiteral("appBarBack"));
        return false;
    });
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
    ASSERT_TRUE(backToHomeTabs(phone)) << phone.names().join(' ').toStdString();
    // The phone's list shows the new friend.
    ASSERT_TRUE(waitFor([&] { return phone.rowTexts(QStringLiteral("contactsList")).join('|').contains(from.nickname); }))
        << phone.names().join(' ').toStdString() << " / " << phone.rowTexts(QStringLiteral("contactsList")).join('|').toStdString();
}

// The HTTP status the server answers a text sent into the team through the API as this user
// (each member has the team's conversation under an id of its own).
int apiSendStatus(UserWindow &from, const QString &teamId, const QString &text)
{
    static int sent = 0;
    const qint64 conversationId = ThreeUsersTestAccess::teamAs(from, teamId).conversationId;
    SendMessageOptions options;
    options.text = text;
    try {
        runTask(ThreeUsersTestAccess::api().sendMessage(from.current().token, QStringLiteral("three-users-%1").arg(++sent),
                                                        conversationId, QStringLiteral("text"), options));
    } catch (const CoreException &failure) {
        return failure.status();
    }
    return 200;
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
    ProcessWindow &b = *run->b;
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
    ASSERT_TRUE(b.clickRow(QStringLiteral("dsk-rows"), a.nickname, true));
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
    for (UserWindow *window : std::initializer_list<UserWindow *>{&a, &b}) {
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

namespace orvane::test {
namespace {

TEST_F(ThreeUsersTest, Step2TeamsApplyApproveManageAndMute)
{
    LocalWindow &a = *run->a;
    ProcessWindow &b = *run->b;
    ASSERT_TRUE(a.click(QStringLiteral("dsk-nav-favorites")));
    ASSERT_TRUE(waitFor([&] { return a.shows(QStringLiteral("dsk-social-teams")); }));
    ASSERT_TRUE(a.click(QStringLiteral("dsk-social-teams")));
    ASSERT_TRUE(waitFor([&] { return a.shows(QStringLiteral("dsk-social-teams-create")); }));
    ASSERT_TRUE(a.click(QStringLiteral("dsk-social-teams-create")));
    ASSERT_TRUE(waitFor([&] { return a.rowTexts(QStringLiteral("contactPicker-list")).join('|').contains(run->b->nickname); }))
        << a.rowTexts(QStringLiteral("contactPicker-list")).join('|').toStdString();
    ASSERT_TRUE(a.clickRow(QStringLiteral("contactPicker-list"), run->b->nickname));
    shoot(a, QStringLiteral("20-create-team"));
    ASSERT_TRUE(a.click(QStringLiteral("createTeamSubmit")));
    ASSERT_TRUE(waitFor([&] { return a.shows(QStringLiteral("dsk-team-more")); }));
    shoot(a, QStringLiteral("21-team-chat"));
    ASSERT_TRUE(a.click(QStringLiteral("dsk-team-more")));
    ASSERT_TRUE(waitFor([&] { return a.shows(QStringLiteral("dsk-team-panel")); }));
    shoot(a, QStringLiteral("22-team-panel"));
    const JoinedTeamPage teams = runTask(run->client->joinedTeams(a.current().token, a.accid, QString(), std::nullopt));
    ASSERT_EQ(teams.items.size(), 1);
    const QString teamId = teams.items.first().teamId;

    // C finds the team by its number on the phone and applies.
    ProcessWindow &c = *run->c;
    // The phone window is its own process: what the last step left it doing may still be ending.
    ASSERT_TRUE(backToHomeTabs(c)) << c.names().join(' ').toStdString();
    ASSERT_TRUE(c.click(QStringLiteral("homeTabChats")));
    ASSERT_TRUE(waitFor([&] { return c.shows(QStringLiteral("inboxAction-plus")); }));
    ASSERT_TRUE(c.click(QStringLiteral("inboxAction-plus")));
    ASSERT_TRUE(waitFor([&] { return c.shows(QStringLiteral("plusMenu-friend")); })) << c.names().join(' ').toStdString();
    ASSERT_TRUE(c.click(QStringLiteral("plusMenu-friend")));
    ASSERT_TRUE(waitFor([&] { return c.shows(QStringLiteral("addSearch-query")); }));
    ASSERT_TRUE(c.type(QStringLiteral("addSearch-query"), teamId));
    ASSERT_TRUE(c.click(QStringLiteral("addSearch-go")));
    ASSERT_TRUE(waitFor([&] { return c.shows(QStringLiteral("addTeam-apply")); })) << c.names().join(' ').toStdString();
    EXPECT_EQ(c.textOf(QStringLiteral("addResult-team-name")), QStringLiteral("与鲍勃的群聊"));
    ASSERT_TRUE(c.type(QStringLiteral("addSearch-message"), QStringLiteral("我是陈晨")));
    shoot(c, QStringLiteral("23-team-apply"));
    ASSERT_TRUE(c.click(QStringLiteral("addTeam-apply")));
    waitFor([] { return false; }, std::chrono::seconds(2));
    shoot(c, QStringLiteral("24-team-applied"));
    shoot(a, QStringLiteral("24-team-applied"));
    // A approves from the console's 入群申请.
    ASSERT_TRUE(a.click(QStringLiteral("dsk-team-console")));
    ASSERT_TRUE(waitFor([&] { return a.shows(QStringLiteral("teamJoinRequests")); }));
    shoot(a, QStringLiteral("25-team-console"));
    ASSERT_TRUE(a.click(QStringLiteral("teamJoinRequests")));
    ASSERT_TRUE(waitFor([&] { return !a.names(QStringLiteral("joinAccept-")).isEmpty(); })) << a.names(QStringLiteral("join")).join(' ').toStdString();
    EXPECT_TRUE(a.texts().contains(c.nickname)) << a.texts().join('|').toStdString();
    shoot(a, QStringLiteral("26-join-requests"));
    ASSERT_TRUE(a.click(a.names(QStringLiteral("joinAccept-")).first()));
    ASSERT_TRUE(waitFor([&] { return teamMembersOf(a, teamId).contains(c.accid + QStringLiteral(":member")); }));
    while (a.shows(QStringLiteral("appBarBack")))
        ASSERT_TRUE(a.click(QStringLiteral("appBarBack")));

    // A makes B a manager and mutes C from the members in the team panel, which shows C as
    // soon as the approval lands.
    ASSERT_TRUE(a.shows(QStringLiteral("dsk-team-panel")));
    ASSERT_TRUE(waitFor([&] { return a.shows(QStringLiteral("dsk-team-member-menu-") + c.accid); }, std::chrono::seconds(12)))
        << a.names(QStringLiteral("dsk-team-member")).join(' ').toStdString();
    ASSERT_TRUE(a.click(QStringLiteral("dsk-team-member-menu-") + b.accid));
    ASSERT_TRUE(a.trigger(QStringLiteral("dsk-team-member-manager-") + b.accid));
    ASSERT_TRUE(waitFor([&] { return a.shows(QStringLiteral("dsk-team-manager-confirm")); }));
    EXPECT_EQ(a.textOf(QStringLiteral("dsk-team-confirm-text")), QStringLiteral("将 ") + b.nickname + QStringLiteral(" 设为管理员？"));
    // The sheet takes clicks once it has come in.
    waitFor([] { return false; }, std::chrono::milliseconds(600));
    shoot(a, QStringLiteral("27-manager-confirm"));
    ASSERT_TRUE(a.click(QStringLiteral("dsk-team-manager-confirm")));
    ASSERT_TRUE(waitFor([&] { return teamMembersOf(a, teamId).contains(b.accid + QStringLiteral(":manager")); }))
        << teamMembersOf(a, teamId).join(' ').toStdString() << a.texts().join('|').toStdString();
    ASSERT_TRUE(a.click(QStringLiteral("dsk-team-member-menu-") + c.accid));
    ASSERT_TRUE(a.trigger(QStringLiteral("dsk-team-member-mute-") + c.accid));
    ASSERT_TRUE(waitFor([&] {
        const QStringList members = teamMembersOf(a, teamId);
        return members.contains(b.accid + QStringLiteral(":manager")) && members.contains(c.accid + QStringLiteral(":member:muted"));
    })) << teamMembersOf(a, teamId).join(' ').toStdString() << "\n" << a.texts().join('|').toStdString();
    shoot(a, QStringLiteral("27-team-roles"));

    // C's composer in the team chat says C is muted, and the server refuses C's send even
    // through the API.
    const TeamProfile team = teamAs(a, teamId);
    // The manager speaks; the team's conversation comes to C's phone with it.
    EXPECT_EQ(apiSendStatus(b, teamId, QStringLiteral("管理员在")), 200);
    ASSERT_TRUE(c.click(QStringLiteral("appBarBack")));
    ASSERT_TRUE(waitFor([&] { return c.rowTexts(QStringLiteral("inboxList"), true).join('|').contains(QStringLiteral("3人")); }))
        << c.rowTexts(QStringLiteral("inboxList"), true).join('|').toStdString();
    shoot(c, QStringLiteral("28-phone-team-row"));
    // A tap while the page above still slides away does not reach the list: tapped until the
    // chat opens.
    ASSERT_TRUE(waitFor([&] {
        if (c.shows(QStringLiteral("chatComposerMuted")))
            return true;
        if (c.shows(QStringLiteral("inboxList")))
            c.clickRow(QStringLiteral("inboxList"), QStringLiteral("群聊"));
        return ThreeUsersTestAccess::waitFor([&] { return c.shows(QStringLiteral("chatComposerMuted")); }, std::chrono::seconds(3));
    })) << c.names().join(' ').toStdString();
    EXPECT_EQ(c.textOf(QStringLiteral("chatComposerMuted")), kSelfChatBannedText);
    shoot(c, QStringLiteral("28-phone-muted"));
    EXPECT_EQ(apiSendStatus(c, teamId, QStringLiteral("我想说话")), 403);

    // Team-wide mute: C's own mute lifted first, only the owner and the manager speak.
    ASSERT_TRUE(a.click(QStringLiteral("dsk-team-member-menu-") + c.accid));
    ASSERT_TRUE(a.trigger(QStringLiteral("dsk-team-member-mute-") + c.accid));
    ASSERT_TRUE(waitFor([&] { return teamMembersOf(a, teamId).contains(c.accid + QStringLiteral(":member")); }));
    EXPECT_EQ(apiSendStatus(c, teamId, QStringLiteral("能说话了")), 200);
    ASSERT_TRUE(a.click(QStringLiteral("dsk-team-mute-all")));
    ASSERT_TRUE(waitFor([&] { return a.shows(QStringLiteral("dsk-team-mute-mode-1")); })) << a.names(QStringLiteral("dsk-team-mute")).join(' ').toStdString();
    ASSERT_TRUE(a.click(QStringLiteral("dsk-team-mute-mode-1")));
    ASSERT_TRUE(waitFor([&] { return teamAs(a, teamId).chatBannedMode == 1; })) << a.names(QStringLiteral("dsk-team-mute")).join(' ').toStdString();
    EXPECT_EQ(apiSendStatus(c, teamId, QStringLiteral("全员禁言了吗")), 403);
    EXPECT_EQ(apiSendStatus(b, teamId, QStringLiteral("管理员照常")), 200);
    EXPECT_EQ(apiSendStatus(a, teamId, QStringLiteral("群主照常")), 200);
    ASSERT_TRUE(waitFor([&] { return c.shows(QStringLiteral("chatComposerMuted")); }, std::chrono::seconds(12)))
        << c.names().join(' ').toStdString();
    shoot(c, QStringLiteral("29-phone-mute-all"));
    ASSERT_TRUE(a.click(QStringLiteral("dsk-team-mute-all")));
    ASSERT_TRUE(waitFor([&] { return a.shows(QStringLiteral("dsk-team-mute-mode-0")); }));
    ASSERT_TRUE(a.click(QStringLiteral("dsk-team-mute-mode-0")));
    ASSERT_TRUE(waitFor([&] { return teamAs(a, teamId).chatBannedMode == 0; }));

    // A posts an announcement; B and C each see the prompt once.
    ASSERT_TRUE(a.click(QStringLiteral("dsk-team-announcement-edit")));
    ASSERT_TRUE(waitFor([&] { return a.shows(QStringLiteral("dsk-team-announcement-field")); }));
    waitFor([] { return false; }, std::chrono::milliseconds(600));
    ASSERT_TRUE(a.type(QStringLiteral("dsk-team-announcement-field"), QStringLiteral("周五下午三点开会")));
    ASSERT_TRUE(a.click(QStringLiteral("dsk-team-announcement-save")));
    ASSERT_TRUE(waitFor([&] { return teamAs(a, teamId).announcement == QStringLiteral("周五下午三点开会"); }))
        << a.texts().join('|').toStdString();
    shoot(a, QStringLiteral("30-team-announcement"));
    ASSERT_TRUE(b.click(QStringLiteral("dsk-nav-messages")));
    ASSERT_TRUE(waitFor([&] { return b.rowTexts(QStringLiteral("dsk-rows")).join('|').contains(QStringLiteral("群聊")); }))
        << b.rowTexts(QStringLiteral("dsk-rows")).join('|').toStdString();
    ASSERT_TRUE(b.clickRow(QStringLiteral("dsk-rows"), QStringLiteral("群聊")));
    ASSERT_TRUE(waitFor([&] { return b.shows(QStringLiteral("teamAnnouncementDialog")); })) << b.names().join(' ').toStdString();
    EXPECT_EQ(b.textOf(QStringLiteral("teamAnnouncementText")), QStringLiteral("周五下午三点开会"));
    shoot(b, QStringLiteral("31-announcement-prompt"));
    ASSERT_TRUE(b.click(QStringLiteral("teamAnnouncementAck")));
    ASSERT_TRUE(waitFor([&] { return !b.shows(QStringLiteral("teamAnnouncementDialog")); }));
    ASSERT_TRUE(c.click(QStringLiteral("appBarBack")));
    ASSERT_TRUE(c.clickRow(QStringLiteral("inboxList"), QStringLiteral("群聊")));
    ASSERT_TRUE(waitFor([&] { return c.shows(QStringLiteral("teamAnnouncementDialog")); })) << c.names().join(' ').toStdString();
    shoot(c, QStringLiteral("31-announcement-prompt"));
    ASSERT_TRUE(c.click(QStringLiteral("teamAnnouncementAck")));
    ASSERT_TRUE(waitFor([&] { return !c.shows(QStringLiteral("teamAnnouncementDialog")); }));
    // Once: opening the chat again shows no prompt.
    ASSERT_TRUE(b.clickRow(QStringLiteral("dsk-rows"), a.nickname, true));
    ASSERT_TRUE(b.clickRow(QStringLiteral("dsk-rows"), QStringLiteral("群聊")));
    ASSERT_TRUE(c.click(QStringLiteral("appBarBack")));
    ASSERT_TRUE(c.clickRow(QStringLiteral("inboxList"), QStringLiteral("群聊")));
    waitFor([] { return false; }, std::chrono::seconds(2));
    EXPECT_FALSE(b.shows(QStringLiteral("teamAnnouncementDialog")));
    EXPECT_FALSE(c.shows(QStringLiteral("teamAnnouncementDialog")));
    ASSERT_TRUE(c.click(QStringLiteral("appBarBack")));
}

} // namespace
} // namespace orvane::test

namespace orvane::test {
namespace {

// The notification ring switch on C's phone: 我 → 设置 → 消息通知.
bool ringSwitchOn(ProcessWindow &c, bool *on)
{
    auto waitFor = [](const std::function<bool()> &condition) { return ThreeUsersTestAccess::waitFor(condition); };
    if (!c.click(QStringLiteral("homeTabMe")) || !waitFor([&] { return c.shows(QStringLiteral("meItem-settings")); }))
        return false;
    if (!c.click(QStringLiteral("meItem-settings"))
        || !waitFor([&] { return c.shows(QStringLiteral("settingsMessageNotify")); }))
        return false;
    if (!c.click(QStringLiteral("settingsMessageNotify"))
        || !waitFor([&] { return c.shows(QStringLiteral("settingsNotifyRing")); }))
        return false;
    // The page shows the stored value once it has read it (a read of local storage).
    ThreeUsersTestAccess::waitFor([] { return false; }, std::chrono::seconds(2));
    *on = c.widget(QStringLiteral("settingsNotifyRing")).value("checked").toBool();
    return true;
}

TEST_F(ThreeUsersTest, Step7PhoneChatsBothWaysAndKeepsItsSwitchAcrossARestart)
{
    LocalWindow &a = *run->a;
    ProcessWindow &c = *run->c;
    // A writes to C from the desktop list; C opens it on the phone and answers.
    ASSERT_TRUE(a.click(QStringLiteral("dsk-nav-messages")));
    ASSERT_TRUE(waitFor([&] { return a.rowTexts(QStringLiteral("dsk-rows")).join('|').contains(c.nickname); }));
    ASSERT_TRUE(a.clickRow(QStringLiteral("dsk-rows"), c.nickname, true)) << a.rowTexts(QStringLiteral("dsk-rows")).join('|').toStdString();
    ASSERT_TRUE(waitFor([&] { return a.textOf(QStringLiteral("dsk-stage-title")) == c.nickname; }))
        << a.textOf(QStringLiteral("dsk-stage-title")).toStdString() << " / " << a.rowTexts(QStringLiteral("dsk-rows")).join('|').toStdString();
    ASSERT_TRUE(waitFor([&] { return !a.shows(QStringLiteral("chatLoading")); }));
    waitFor([] { return false; }, std::chrono::seconds(1));
    ASSERT_NO_FATAL_FAILURE(say(a, QStringLiteral("陈晨，你好")));
    shoot(a, QStringLiteral("40-chat-with-c"));
    ASSERT_TRUE(backToHomeTabs(c)) << c.names().join(' ').toStdString();
    ASSERT_TRUE(c.click(QStringLiteral("homeTabChats")));
    ASSERT_TRUE(waitFor([&] { return c.rowTexts(QStringLiteral("inboxList")).join('|').contains(a.nickname); }))
        << c.rowTexts(QStringLiteral("inboxList")).join('|').toStdString();
    ASSERT_TRUE(c.clickRow(QStringLiteral("inboxList"), a.nickname, true));
    ASSERT_TRUE(waitFor([&] { return c.rowTexts(QStringLiteral("chatMessageList")).contains(QStringLiteral("陈晨，你好")); }))
        << c.rowTexts(QStringLiteral("chatMessageList")).join('|').toStdString();
    ASSERT_TRUE(c.type(QStringLiteral("chatComposerField"), QStringLiteral("艾丽丝你好，手机上回你")));
    ASSERT_TRUE(waitFor([&] { return c.shows(QStringLiteral("chatComposerSend")); })) << c.names(QStringLiteral("chatComposer")).join(' ').toStdString();
    ASSERT_TRUE(c.click(QStringLiteral("chatComposerSend")));
    ASSERT_TRUE(waitFor([&] { return a.rowTexts(QStringLiteral("chatMessageList")).contains(QStringLiteral("艾丽丝你好，手机上回你")); }))
        << a.rowTexts(QStringLiteral("chatMessageList")).join('|').toStdString();
    EXPECT_TRUE(c.rowTexts(QStringLiteral("chatMessageList")).contains(QStringLiteral("艾丽丝你好，手机上回你")));
    shoot(c, QStringLiteral("40-phone-chat"));
    ASSERT_TRUE(c.click(QStringLiteral("appBarBack")));

    // 设置 → 消息通知: the ring switch goes off and stays off after C's engine starts again.
    bool on = false;
    ASSERT_TRUE(ringSwitchOn(c, &on)) << c.names().join(' ').toStdString();
    ASSERT_TRUE(on) << "ringing is on by default";
    ASSERT_TRUE(c.click(QStringLiteral("settingsNotifyRing")));
    ASSERT_TRUE(waitFor([&] { return !c.widget(QStringLiteral("settingsNotifyRing")).value("checked").toBool(); }));
    shoot(c, QStringLiteral("41-phone-notify-settings"));
    c.quit();
    ASSERT_TRUE(startPhone(c));
    // The saved session signs C in again without the sign-in page.
    ASSERT_TRUE(waitFor([&] { return c.shows(QStringLiteral("inboxPage")); }, std::chrono::seconds(30)))
        << c.names().join(' ').toStdString();
    ASSERT_TRUE(ringSwitchOn(c, &on)) << c.names().join(' ').toStdString();
    EXPECT_FALSE(on) << "the switch survived the restart";
    while (c.shows(QStringLiteral("appBarBack")))
        ASSERT_TRUE(c.click(QStringLiteral("appBarBack")));
    ASSERT_TRUE(c.click(QStringLiteral("homeTabChats")));
}

} // namespace
} // namespace orvane::test

namespace orvane::test {
namespace {

// One painted row of a message list: its key, spoken text and parts (key → text).
struct PaintedRow
{
    QString key;
    QString spoken;
    QJsonObject parts;
    QString picture; // the painted picture's key; empty while there is none
    QString id() const { return key.mid(key.indexOf(QLatin1Char('-')) + 1); }
    bool has(const QString &part) const { return parts.contains(part + id()); }
    QString text(const QString &part) const { return parts.value(part + id()).toString(); }
};

QList<PaintedRow> paintedRows(UserWindow &window)
{
    QList<PaintedRow> rows;
    const QJsonObject answer = window.ask({{"op", "parts"}, {"name", "chatMessageList"}});
    for (const QJsonValue row : answer.value("rows").toArray()) {
        const QJsonObject object = row.toObject();
        if (object.value("key").toString().startsWith(QStringLiteral("chatBubble-")))
            rows.append(PaintedRow{object.value("key").toString(), object.value("spoken").toString(),
                                   object.value("parts").toObject(), object.value("picture").toString()});
    }
    return rows;
}

// The newest bubble that has a part of this kind ("chatAudioWidth-", "chatImage-" …).
std::optional<PaintedRow> newestWith(UserWindow &window, const QString &part)
{
    const QList<PaintedRow> rows = paintedRows(window);
    for (auto it = rows.crbegin(); it != rows.crend(); ++it) {
        if (it->has(part))
            return *it;
    }
    return std::nullopt;
}

QString describe(UserWindow &window)
{
    QStringList out;
    for (const PaintedRow &row : paintedRows(window))
        out.append(row.spoken + QStringLiteral(" [") + row.parts.keys().join(QLatin1Char(' ')) + QLatin1Char(']'));
    return out.join(QStringLiteral(" | "));
}

// A short MP4 clip made by ffmpeg (an MPEG-4 Part 2 picture with a tone), which the send road
// transcodes; empty when ffmpeg is missing or fails.
QString makeMp4(const QString &path, int seconds)
{
    const QString ffmpeg = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
    if (ffmpeg.isEmpty())
        return {};
    QProcess p;
    p.start(ffmpeg, {QStringLiteral("-nostdin"), QStringLiteral("-loglevel"), QStringLiteral("error"), QStringLiteral("-f"),
                     QStringLiteral("lavfi"), QStringLiteral("-i"),
                     QStringLiteral("testsrc=size=640x360:rate=15:duration=%1").arg(seconds), QStringLiteral("-f"),
                     QStringLiteral("lavfi"), QStringLiteral("-i"), QStringLiteral("sine=duration=%1").arg(seconds),
                     QStringLiteral("-shortest"), QStringLiteral("-c:v"), QStringLiteral("mpeg4"), QStringLiteral("-y"), path});
    return p.waitForFinished(60'000) && p.exitCode() == 0 ? path : QString();
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// A position in Shanghai, as a receiver writes it once a second (GGA and RMC).
QByteArray nmeaFix()
{
    QByteArray out;
    const auto sentence = [](const QByteArray &body) {
        quint8 sum = 0;
        for (const char c : body)
            sum ^= quint8(c);
        return '$' + body + '*' + QByteArray::number(sum, 16).toUpper().rightJustified(2, '0') + "\r\n";
    };
    for (int second = 0; second < 10; ++second) {
        const QByteArray time = QStringLiteral("0200%1.00").arg(second, 2, 10, QLatin1Char('0')).toLatin1();
        out += sentence("GPGGA," + time + ",3113.8240,N,12128.4220,E,1,09,0.9,12.0,M,8.5,M,,");
        out += sentence("GPRMC," + time + ",A,3113.8240,N,12128.4220,E,0.0,0.0,160126,,,A");
    }
    return out;
}

// The phone's attach panel, opened from "+" unless it already is.
bool openAttachPanel(UserWindow &phone)
{
    if (phone.shows(QStringLiteral("chatAttachPanel")))
        return true;
    return phone.click(QStringLiteral("chatComposerPlus"))
           && ThreeUsersTestAccess::waitFor([&] { return phone.shows(QStringLiteral("chatAttachPanel")); });
}

// The messages of B's conversation with C as the server holds them, newest last.
QList<ChatMessage> serverMessages(UserWindow &reader, const QString &peerAccid)
{
    IoCoreClient &api = ThreeUsersTestAccess::api();
    const QString token = reader.current().token;
    const ConversationSummary conversation = runTask(api.openConversation(token, peerAccid));
    return runTask(api.listMessages(token, conversation.id, std::nullopt, std::nullopt, 50)).items;
}

// C sends B, from the phone composer, a voice clip held on the hold-to-talk control, a photo
// from the photo grid, a clip through the video road and the place its position source
// replays. B's chat shows each, plays the voice and opens the video's player.
TEST_F(ThreeUsersTest, Step3MediaFromThePhoneComposer)
{
    ProcessWindow &b = *run->b;
    ProcessWindow &c = *run->c;
    QTemporaryDir disk;
    ASSERT_TRUE(disk.isValid());
    // What C's phone reads: the microphone's sound, a photo in the Pictures folder of its
    // HOME, the position, and a clip to pick.
    constexpr double kClipSeconds = 3.0;
    ASSERT_TRUE(writeFile(ThreeUsersTestAccess::voiceWavOf(c),
                          media::pcm16WavBytes(media::toneSamples(kClipSeconds, 440, 0.5, 16000, 1), 16000, 1)));
    QImage photo(800, 600, QImage::Format_RGB32);
    photo.fill(QColor(0x2e, 0x86, 0xc1));
    {
        QPainter painter(&photo);
        painter.fillRect(QRect(100, 300, 600, 200), QColor(0xf4, 0xd0, 0x3f));
        painter.setBrush(QColor(0xff, 0xff, 0xff));
        painter.drawEllipse(QPoint(620, 140), 70, 70);
    }
    const QString photoPath = QDir(c.home()).filePath(QStringLiteral("Pictures/beach.jpg"));
    QDir().mkpath(QFileInfo(photoPath).absolutePath());
    ASSERT_TRUE(photo.save(photoPath, "JPEG", 85));
    ASSERT_TRUE(writeFile(ThreeUsersTestAccess::positionNmeaOf(c), nmeaFix()));
    const QString clip = makeMp4(disk.filePath(QStringLiteral("harbour.mp4")), 3);
    ASSERT_FALSE(clip.isEmpty()) << "ffmpeg makes the clip";

    // B writes first, from C's card, so the conversation is in C's list.
    ASSERT_TRUE(b.click(QStringLiteral("dsk-nav-contacts")));
    ASSERT_TRUE(waitFor([&] { return b.rowTexts(QStringLiteral("dsk-contacts")).join('|').contains(c.nickname); }));
    ASSERT_TRUE(b.clickRow(QStringLiteral("dsk-contacts"), c.nickname));
    ASSERT_TRUE(waitFor([&] { return b.shows(QStringLiteral("dsk-card-message")); }));
    ASSERT_TRUE(b.click(QStringLiteral("dsk-card-message")));
    // The stage shows C's conversation (not the one open before) once it has loaded.
    ASSERT_TRUE(waitFor([&] { return b.textOf(QStringLiteral("dsk-stage-title")) == c.nickname && !b.shows(QStringLiteral("chatLoading")); }))
        << b.textOf(QStringLiteral("dsk-stage-title")).toStdString();
    waitFor([] { return false; }, std::chrono::seconds(1));
    ASSERT_NO_FATAL_FAILURE(say(b, QStringLiteral("陈晨，发点东西来看看")));
    ASSERT_TRUE(backToHomeTabs(c)) << c.names().join(' ').toStdString();
    ASSERT_TRUE(c.click(QStringLiteral("homeTabChats")));
    // B's own row (the team's name has B's name in it too).
    ASSERT_TRUE(waitFor([&] { return c.rowTexts(QStringLiteral("inboxList")).contains(b.nickname); }))
        << c.rowTexts(QStringLiteral("inboxList")).join('|').toStdString();
    ASSERT_TRUE(c.clickRow(QStringLiteral("inboxList"), b.nickname, true));
    ASSERT_TRUE(waitFor([&] { return c.rowTexts(QStringLiteral("chatMessageList")).contains(QStringLiteral("陈晨，发点东西来看看")); }))
        << c.rowTexts(QStringLiteral("chatMessageList")).join('|').toStdString();

    // Voice: the voice button swaps the field for "按住 说话"; held a little longer than the
    // clip the microphone plays, then let go.
    ASSERT_TRUE(c.click(QStringLiteral("chatComposerVoice")));
    ASSERT_TRUE(waitFor([&] { return c.shows(QStringLiteral("chatHoldToTalk")); })) << c.names(QStringLiteral("chat")).join(' ').toStdString();
    // The hold is counted from the press: the look at the overlay and its picture fall inside
    // it (under a loaded machine they take a while, and a hold that ran past 3.5 s would make a
    // clip of 4).
    QElapsedTimer held;
    held.start();
    ASSERT_TRUE(c.ask({{"op", "press"}, {"name", "chatHoldToTalk"}}).value("ok").toBool());
    ASSERT_TRUE(waitFor([&] { return c.shows(QStringLiteral("pressvoiceOverlay")); }, std::chrono::seconds(3)))
        << "holding records: " << c.names(QStringLiteral("pressvoice")).join(' ').toStdString();
    shoot(c, QStringLiteral("32-phone-holding"));
    const qint64 holdMs = qint64(kClipSeconds * 1000) + 150;
    waitFor([] { return false; }, std::chrono::milliseconds(std::max<qint64>(0, holdMs - held.elapsed())));
    ASSERT_TRUE(c.ask({{"op", "release"}, {"name", "chatHoldToTalk"}}).value("ok").toBool());
    std::optional<PaintedRow> voice;
    ASSERT_TRUE(waitFor([&] { return (voice = newestWith(b, QStringLiteral("chatAudioWidth-"))).has_value(); }, std::chrono::seconds(30)))
        << describe(b).toStdString();
    EXPECT_TRUE(voice->spoken.contains(QStringLiteral("语音"))) << voice->spoken.toStdString();
    ASSERT_TRUE(c.click(QStringLiteral("chatComposerVoice"))) << "back to the keyboard";

    // Photo: "+" → 相册 → the grid of the Pictures folder → the photo → 发送.
    ASSERT_TRUE(openAttachPanel(c));
    shoot(c, QStringLiteral("33-phone-attach-panel"));
    ASSERT_TRUE(c.click(QStringLiteral("chatAttachImage")));
    ASSERT_TRUE(waitFor([&] { return c.rowTexts(QStringLiteral("photoGridPage")).size() >= 1; }))
        << c.names(QStringLiteral("photoGrid")).join(' ').toStdString() << " " << c.texts().join('|').toStdString();
    EXPECT_EQ(c.rowTexts(QStringLiteral("photoGridPage")).size(), 1) << "the one photo of the Pictures folder";
    ASSERT_TRUE(c.clickRow(QStringLiteral("photoGridPage"), QString()));
    ASSERT_TRUE(waitFor([&] { return c.shows(QStringLiteral("photoGridSend")); }));
    shoot(c, QStringLiteral("34-phone-photo-grid"));
    ASSERT_TRUE(c.click(QStringLiteral("photoGridSend")));
    std::optional<PaintedRow> image;
    ASSERT_TRUE(waitFor([&] {
        image = newestWith(b, QStringLiteral("chatImage-"));
        return image && !image->picture.isEmpty();
    }, std::chrono::seconds(30))) << describe(b).toStdString();
    EXPECT_FALSE(image->has(QStringLiteral("chatImageRetry-"))) << "the preview loaded";

    // Video: "+" → 视频 → the program's file dialog → the clip, transcoded before it goes.
    ASSERT_TRUE(openAttachPanel(c));
    ASSERT_TRUE(c.click(QStringLiteral("chatAttachVideo")));
    QJsonObject chosen;
    ASSERT_TRUE(waitFor([&] { return (chosen = c.ask({{"op", "chooseFile"}, {"path", clip}})).value("ok").toBool(); }))
        << "the video road opens the file dialog";
    EXPECT_TRUE(chosen.value("filters").toString().contains(QStringLiteral("*.mp4"))) << chosen.value("filters").toString().toStdString();
    std::optional<PaintedRow> video;
    ASSERT_TRUE(waitFor([&] {
        video = newestWith(b, QStringLiteral("chatVideo-"));
        return video && video->has(QStringLiteral("chatAvFullscreen-")) && !video->picture.isEmpty();
    }, std::chrono::seconds(90))) << describe(b).toStdString();
    EXPECT_EQ(video->text(QStringLiteral("chatVideoDuration-")), QStringLiteral("3″"));
    EXPECT_FALSE(video->has(QStringLiteral("chatVideoPosterRetry-"))) << "the poster could be made";
    EXPECT_FALSE(video->has(QStringLiteral("chatVideoPosterSpinner-")));
    EXPECT_FALSE(video->has(QStringLiteral("chatVideoUntranscoded-"))) << "the clip went out transcoded";

    // Location: "+" → 位置 → the replayed position → the confirm sheet → 发送.
    ASSERT_TRUE(openAttachPanel(c));
    ASSERT_TRUE(c.click(QStringLiteral("chatAttachLocation")));
    ASSERT_TRUE(waitFor([&] { return c.shows(QStringLiteral("chatLocationConfirmSend")); })) << c.names().join(' ').toStdString();
    const QString place = c.textOf(QStringLiteral("chatLocationTitleField"));
    ASSERT_FALSE(place.isEmpty());
    shoot(c, QStringLiteral("35-phone-confirm-place"));
    ASSERT_TRUE(c.click(QStringLiteral("chatLocationConfirmSend")));
    std::optional<PaintedRow> location;
    ASSERT_TRUE(waitFor([&] { return (location = newestWith(b, QStringLiteral("chatLocation-"))).has_value(); }, std::chrono::seconds(30)))
        << describe(b).toStdString();
    EXPECT_EQ(location->text(QStringLiteral("chatLocationTitle-")), place);
    EXPECT_TRUE(location->spoken.contains(QStringLiteral("位置"))) << location->spoken.toStdString();
    EXPECT_TRUE(waitFor([&] {
        const std::optional<PaintedRow> now = newestWith(b, QStringLiteral("chatLocation-"));
        return now && now->has(QStringLiteral("chatLocationCredit-"));
    })) << "the map comes from the development server: " << describe(b).toStdString();
    shoot(c, QStringLiteral("36-phone-sent-media"));

    // What the server holds: a voice clip of the clip's length, and a clip that is not the
    // picked file's bytes (it went through the transcoder) of its length.
    QFile picked(clip);
    ASSERT_TRUE(picked.open(QIODevice::ReadOnly));
    const QString pickedMd5 = QString::fromLatin1(QCryptographicHash::hash(picked.readAll(), QCryptographicHash::Md5).toHex());
    bool sawVoice = false;
    bool sawVideo = false;
    for (const ChatMessage &message : serverMessages(b, c.accid)) {
        if (message.isAudio() && message.media) {
            sawVoice = true;
            EXPECT_EQ(message.media->dur.value_or(0), int(kClipSeconds));
            EXPECT_TRUE(message.media->name.endsWith(QStringLiteral(".m4a"))) << message.media->name.toStdString();
        }
        if (message.isVideo() && message.media) {
            sawVideo = true;
            EXPECT_EQ(message.media->dur.value_or(0), 3);
            EXPECT_FALSE(message.videoUntranscoded);
            EXPECT_NE(message.media->md5, pickedMd5) << "the transcoder's output went, not the picked file";
            EXPECT_TRUE(message.media->name.endsWith(QStringLiteral(".mp4"))) << message.media->name.toStdString();
        }
    }
    EXPECT_TRUE(sawVoice && sawVideo);

    // B plays the voice: the bubble plays (its pause mark) and is idle again after the clip.
    // B's chat, tall enough to show every kind at once.
    const QJsonObject size = b.ask({{"op", "resize"}, {"width", 1100}, {"height", 1400}});
    ASSERT_TRUE(size.value("ok").toBool());
    waitFor([] { return false; }, std::chrono::milliseconds(800));
    shoot(b, QStringLiteral("37-chat-every-kind"));
    b.ask({{"op", "resize"}, {"width", size.value("width")}, {"height", size.value("height")}});
    waitFor([] { return false; }, std::chrono::milliseconds(300));
    ASSERT_TRUE(b.ask({{"op", "clickPart"}, {"name", "chatMessageList"}, {"key", QStringLiteral("chatAvPlay-") + voice->id()}})
                    .value("ok")
                    .toBool());
    const auto voiceNow = [&] {
        for (const PaintedRow &row : paintedRows(b)) {
            if (row.id() == voice->id())
                return row;
        }
        return PaintedRow{};
    };
    ASSERT_TRUE(waitFor([&] { return voiceNow().has(QStringLiteral("chatAudioPause-")); }, std::chrono::seconds(15)))
        << "the bubble plays: " << voiceNow().parts.keys().join(' ').toStdString() << " "
        << voiceNow().text(QStringLiteral("chatAudioRetry-")).toStdString();
    QElapsedTimer played;
    played.start();
    shoot(b, QStringLiteral("38-voice-playing"));
    ASSERT_TRUE(waitFor([&] { return voiceNow().has(QStringLiteral("chatAudioPlayGlyph-")); }, std::chrono::seconds(15)));
    const double seconds = played.elapsed() / 1000.0;
    // The end is seen through B's command channel, which a loaded machine (the sanitizer build
    // beside the rest of the suite) answers late: the clip may not end early, and may be seen to
    // end a little late.
    EXPECT_GE(seconds, kClipSeconds - 0.5) << "played for " << seconds << " s";
    EXPECT_LE(seconds, kClipSeconds + 1.5) << "played for " << seconds << " s";
    std::fprintf(stderr, "the voice clip played for %.2f s\n", seconds);
    EXPECT_FALSE(voiceNow().has(QStringLiteral("chatAudioRetry-"))) << "no play failure";

    // The image opens its preview; the video's fullscreen button opens the player.
    ASSERT_TRUE(b.ask({{"op", "clickPart"}, {"name", "chatMessageList"}, {"key", QStringLiteral("chatImage-") + image->id()}})
                    .value("ok")
                    .toBool());
    ASSERT_TRUE(waitFor([&] { return b.shows(QStringLiteral("chatImagePreviewBack")); })) << b.names(QStringLiteral("chatImage")).join(' ').toStdString();
    // The picture loads into the preview; its back button takes clicks once the page is in.
    waitFor([] { return false; }, std::chrono::milliseconds(1500));
    EXPECT_FALSE(b.names(QStringLiteral("chatImagePreviewRetry-")).join(' ').contains(image->id())) << "the picture opens";
    shoot(b, QStringLiteral("39-image-preview"));
    ASSERT_TRUE(waitFor([&] {
        if (!b.shows(QStringLiteral("chatImagePreviewBack")))
            return true;
        b.click(QStringLiteral("chatImagePreviewBack"));
        return ThreeUsersTestAccess::waitFor([&] { return !b.shows(QStringLiteral("chatImagePreviewBack")); }, std::chrono::seconds(1));
    }));
    ASSERT_TRUE(b.ask({{"op", "clickPart"}, {"name", "chatMessageList"}, {"key", QStringLiteral("chatAvFullscreen-") + video->id()}})
                    .value("ok")
                    .toBool());
    ASSERT_TRUE(waitFor([&] { return b.shows(QStringLiteral("chatVideoFullscreenPage")); }));
    waitFor([] { return false; }, std::chrono::milliseconds(1500));
    shoot(b, QStringLiteral("39-video-player"));
    // Its ✕ closes the player.
    ASSERT_TRUE(waitFor([&] {
        if (!b.shows(QStringLiteral("chatVideoFullscreenPage")))
            return true;
        b.click(QStringLiteral("chatVideoFullscreenClose"));
        return ThreeUsersTestAccess::waitFor([&] { return !b.shows(QStringLiteral("chatVideoFullscreenPage")); }, std::chrono::seconds(1));
    })) << b.names(QStringLiteral("chatVideo")).join(' ').toStdString();
    ASSERT_TRUE(c.click(QStringLiteral("appBarBack")));
}

} // namespace
} // namespace orvane::test

namespace orvane::test {
namespace {

// A picture as a user copies one from another program.
QImage copiedPicture()
{
    QImage picture(240, 160, QImage::Format_RGB32);
    picture.fill(QColor(0x4a, 0x90, 0xd9));
    QPainter painter(&picture);
    painter.fillRect(24, 24, 96, 64, QColor(0xf5, 0xa6, 0x23));
    painter.setBrush(QColor(0x7e, 0xd3, 0x21));
    painter.drawEllipse(QPoint(170, 100), 40, 40);
    return picture;
}

// The user's favourites as the server holds them.
QList<FavoriteItem> favouritesOf(UserWindow &window)
{
    return runTask(ThreeUsersTestAccess::api().favoritesList(window.current().token, QString(), 20, std::nullopt)).items;
}

// What the engine process asked the system to open (the process records, it opens nothing).
QStringList openedUrlsOf(ProcessWindow &window)
{
    QStringList urls;
    for (const QJsonValue url : window.ask({{"op", "openedUrls"}}).value("urls").toArray())
        urls.append(url.toString());
    return urls;
}

// 收藏 from the menu of the open chat's message whose row has this text; the server then holds
// one favourite more.
void favouriteFromMenu(UserWindow &window, const QString &row)
{
    auto waitFor = [](const std::function<bool()> &condition) { return ThreeUsersTestAccess::waitFor(condition); };
    const qsizetype before = favouritesOf(window).size();
    ASSERT_TRUE(window.ask({{"op", "menuRow"}, {"name", "chatMessageList"}, {"text", row}}).value("ok").toBool())
        << window.rowTexts(QStringLiteral("chatMessageList"), true).join('|').toStdString();
    ASSERT_TRUE(waitFor([&] { return window.shows(QStringLiteral("chatAction-favorite")); }))
        << window.names(QStringLiteral("chatAction")).join(' ').toStdString();
    // The sheet takes clicks once it has risen: a click that came too early is made again (the
    // server keeps one favourite per message however often it is asked).
    const auto kept = [&] { return favouritesOf(window).size() == before + 1; };
    ASSERT_TRUE(waitFor([&] {
        if (kept())
            return true;
        if (window.shows(QStringLiteral("chatAction-favorite")))
            window.click(QStringLiteral("chatAction-favorite"));
        return ThreeUsersTestAccess::waitFor(kept, std::chrono::seconds(2));
    }));
    ASSERT_TRUE(waitFor([&] { return !window.shows(QStringLiteral("chatActionMenu")); }));
}

// Opens the detail of the 收藏 row with this title; the page shows the favourite's source and
// time under its title.
void openFavourite(UserWindow &window, const QString &title)
{
    auto waitFor = [](const std::function<bool()> &condition) { return ThreeUsersTestAccess::waitFor(condition); };
    ASSERT_TRUE(window.clickRow(QStringLiteral("favoritesList"), title, true))
        << window.rowTexts(QStringLiteral("favoritesList")).join('|').toStdString();
    ASSERT_TRUE(waitFor([&] { return window.shows(QStringLiteral("favoriteDetailSource")); }))
        << window.names(QStringLiteral("favorite")).join(' ').toStdString();
}

void closeFavourite(UserWindow &window)
{
    ASSERT_TRUE(window.click(QStringLiteral("appBarBack")));
    ASSERT_TRUE(ThreeUsersTestAccess::waitFor([&] { return window.shows(QStringLiteral("favoritesList")); }));
}

// Stores a favourite the way a record older than the server's own check of links sits in its
// database: the API refuses such a link today, yet the client must not trust that it never
// meets one.
void plantFavouriteLink(const QString &owner, const QString &url)
{
    for (const QString &name : QSqlDatabase::connectionNames()) {
        QSqlDatabase db = QSqlDatabase::database(name, false);
        if (!db.isOpen() || !db.tables().contains(QStringLiteral("favourites")))
            continue;
        QSqlQuery insert(db);
        insert.prepare(QStringLiteral("INSERT INTO favourites (owner, client_fav_id, fav_type, title, url, source, "
                                      "created_ms) VALUES (?, ?, 'link', ?, ?, 'web', ?)"));
        insert.addBindValue(owner);
        insert.addBindValue(QStringLiteral("old-") + url);
        insert.addBindValue(QStringLiteral("本机文件"));
        insert.addBindValue(url);
        insert.addBindValue(QDateTime::currentMSecsSinceEpoch());
        ASSERT_TRUE(insert.exec()) << insert.lastError().text().toStdString();
        return;
    }
    FAIL() << "no development database with favourites";
}

// B keeps a text and a picture from A's chat, finds both in 我 → 收藏 with where and when they
// came from, and opens each. A stored link to a local file opens nothing, where a web link is
// handed to the browser.
TEST_F(ThreeUsersTest, Step4FavouritesListAndOpen)
{
    LocalWindow &a = *run->a;
    ProcessWindow &b = *run->b;
    const QString line = QStringLiteral("周末去爬香山吧");
    // A writes to B and pastes a copied picture into the composer (A runs in this process, so
    // the clipboard is this process's).
    ASSERT_TRUE(a.click(QStringLiteral("dsk-nav-messages")));
    ASSERT_TRUE(waitFor([&] { return a.rowTexts(QStringLiteral("dsk-rows")).join('|').contains(b.nickname); }));
    ASSERT_TRUE(a.clickRow(QStringLiteral("dsk-rows"), b.nickname, true));
    ASSERT_TRUE(waitFor([&] { return a.textOf(QStringLiteral("dsk-stage-title")) == b.nickname; }));
    ASSERT_TRUE(waitFor([&] { return !a.shows(QStringLiteral("chatLoading")); }));
    waitFor([] { return false; }, std::chrono::seconds(1));
    ASSERT_NO_FATAL_FAILURE(say(a, line));
    QGuiApplication::clipboard()->setImage(copiedPicture());
    ASSERT_TRUE(a.key(QStringLiteral("dskComposerField"), QStringLiteral("Ctrl+V")));
    ASSERT_TRUE(waitFor([&] { return !a.names(QStringLiteral("dskDraftImage-")).isEmpty(); }))
        << a.names(QStringLiteral("dskComposer")).join(' ').toStdString();
    ASSERT_TRUE(waitFor([&] { return a.widget(QStringLiteral("dskComposerSend")).value("enabled").toBool(); }));
    ASSERT_TRUE(a.click(QStringLiteral("dskComposerSend")));
    const auto pictures = [](UserWindow &window) {
        return window.rowTexts(QStringLiteral("chatMessageList"), true).filter(QStringLiteral("图片")).size();
    };
    ASSERT_TRUE(waitFor([&] { return pictures(a) == 1; })) << a.rowTexts(QStringLiteral("chatMessageList"), true).join('|').toStdString() << " / "
                      << a.texts().join('|').toStdString();

    // B opens the chat with A and favourites both.
    ASSERT_TRUE(b.click(QStringLiteral("dsk-nav-messages")));
    ASSERT_TRUE(waitFor([&] { return b.rowTexts(QStringLiteral("dsk-rows")).join('|').contains(a.nickname); }));
    ASSERT_TRUE(b.clickRow(QStringLiteral("dsk-rows"), a.nickname, true));
    ASSERT_TRUE(waitFor([&] { return b.rowTexts(QStringLiteral("chatMessageList")).contains(line) && pictures(b) == 1; }))
        << b.rowTexts(QStringLiteral("chatMessageList"), true).join('|').toStdString();
    ASSERT_NO_FATAL_FAILURE(favouriteFromMenu(b, line));
    ASSERT_NO_FATAL_FAILURE(favouriteFromMenu(b, QStringLiteral("图片")));
    shoot(a, QStringLiteral("70-picture-sent"));
    shoot(b, QStringLiteral("70-picture-received"));
    QString pictureTitle;
    for (const FavoriteItem &item : favouritesOf(b)) {
        EXPECT_EQ(item.source.value_or(QString()), QStringLiteral("chat"));
        if (item.favType == QStringLiteral("image"))
            pictureTitle = item.displayTitle();
        else
            EXPECT_EQ(item.content.value_or(QString()), line) << item.favType.toStdString();
    }
    ASSERT_FALSE(pictureTitle.isEmpty()) << "the picture is kept as a picture";

    // 我 → 收藏 lists both.
    ASSERT_TRUE(b.click(QStringLiteral("dsk-nav-avatar")));
    ASSERT_TRUE(waitFor([&] { return b.shows(QStringLiteral("dsk-me-favorites")); }));
    ASSERT_TRUE(b.click(QStringLiteral("dsk-me-favorites")));
    ASSERT_TRUE(waitFor([&] {
        const QStringList rows = b.rowTexts(QStringLiteral("favoritesList"));
        return rows.contains(line) && rows.contains(pictureTitle);
    })) << b.rowTexts(QStringLiteral("favoritesList")).join('|').toStdString();
    shoot(b, QStringLiteral("71-favourites"));

    // Each detail names A's chat and the day beside the text or the picture.
    const QString from = QStringLiteral("来自 ") + a.nickname + QLatin1Char(' ')
        + QDate::currentDate().toString(QStringLiteral("yyyy/M/d"));
    ASSERT_NO_FATAL_FAILURE(openFavourite(b, line));
    EXPECT_EQ(b.widget(QStringLiteral("favoriteDetailSource")).value("accessibleName").toString(), from);
    EXPECT_EQ(b.textOf(QStringLiteral("favoriteDetail-content")), line);
    EXPECT_EQ(b.textOf(QStringLiteral("favoriteDetail-kind")), QStringLiteral("文本"));
    EXPECT_TRUE(b.textOf(QStringLiteral("favoriteDetail-created")).startsWith(QDate::currentDate().toString(Qt::ISODate)));
    shoot(b, QStringLiteral("72-favourite-text"));
    ASSERT_NO_FATAL_FAILURE(closeFavourite(b));
    ASSERT_NO_FATAL_FAILURE(openFavourite(b, pictureTitle));
    EXPECT_EQ(b.widget(QStringLiteral("favoriteDetailSource")).value("accessibleName").toString(), from);
    EXPECT_EQ(b.textOf(QStringLiteral("favoriteDetail-kind")), QStringLiteral("图片"));
    ASSERT_TRUE(b.shows(QStringLiteral("favoriteDetail-picture")));
    // The picture itself shows (fetched through the IM storage that keeps it), not a placeholder.
    EXPECT_TRUE(waitFor([&] {
        return b.ask({{"op", "hasColour"}, {"name", "favoriteDetail-picture"}, {"colour", "#4a90d9"}}).value("found").toBool();
    })) << b.widget(QStringLiteral("favoriteDetail-picture")).value("accessibleName").toString().toStdString();
    shoot(b, QStringLiteral("73-favourite-picture"));
    ASSERT_NO_FATAL_FAILURE(closeFavourite(b));

    // Links: the server takes web links only; a file: link kept from before opens nothing, a web
    // link goes to the browser.
    int refused = 0;
    try {
        runTask(run->client->favoriteCreate(b.current().token, QStringLiteral("three-users-file-link"), std::nullopt,
                                            QStringLiteral("link"), QStringLiteral("web"), QStringLiteral("本机文件"),
                                            QStringLiteral("file:///etc/passwd"), std::nullopt));
    } catch (const CoreException &failure) {
        refused = failure.status();
    }
    EXPECT_EQ(refused, 400) << "the server keeps no file: link";
    ASSERT_NO_FATAL_FAILURE(plantFavouriteLink(b.accid, QStringLiteral("file:///etc/passwd")));
    const FavoriteItem web = runTask(run->client->favoriteCreate(
        b.current().token, QStringLiteral("three-users-web-link"), std::nullopt, QStringLiteral("link"),
        QStringLiteral("web"), QStringLiteral("香山路线"), QStringLiteral("https://example.org/xiangshan"), std::nullopt));
    ASSERT_TRUE(b.click(QStringLiteral("favoritesRefresh")));
    ASSERT_TRUE(waitFor([&] {
        const QStringList rows = b.rowTexts(QStringLiteral("favoritesList"));
        return rows.contains(QStringLiteral("本机文件")) && rows.contains(QStringLiteral("香山路线"));
    })) << b.rowTexts(QStringLiteral("favoritesList")).join('|').toStdString();
    ASSERT_NO_FATAL_FAILURE(openFavourite(b, QStringLiteral("本机文件")));
    EXPECT_EQ(b.textOf(QStringLiteral("favoriteDetail-url")), QStringLiteral("file:///etc/passwd"));
    ASSERT_TRUE(b.click(QStringLiteral("favoriteDetail-openLink")));
    EXPECT_TRUE(waitFor([&] {
        return b.widget(QStringLiteral("ovix-toast")).value("accessibleName").toString()
            == QStringLiteral("只能在浏览器打开 http 或 https 链接");
    })) << b.widget(QStringLiteral("ovix-toast")).value("accessibleName").toString().toStdString();
    shoot(b, QStringLiteral("74-favourite-file-link"));
    EXPECT_EQ(openedUrlsOf(b), QStringList()) << "nothing was handed to the system";
    ASSERT_NO_FATAL_FAILURE(closeFavourite(b));
    ASSERT_NO_FATAL_FAILURE(openFavourite(b, QStringLiteral("香山路线")));
    ASSERT_TRUE(b.click(QStringLiteral("favoriteDetail-openLink")));
    EXPECT_TRUE(waitFor([&] { return openedUrlsOf(b) == QStringList{web.url.value_or(QString())}; }))
        << openedUrlsOf(b).join('|').toStdString();
    ASSERT_NO_FATAL_FAILURE(closeFavourite(b));

    // B's 朋友圈 on the social rail.
    ASSERT_TRUE(b.click(QStringLiteral("dsk-nav-favorites")));
    ASSERT_TRUE(waitFor([&] { return b.shows(QStringLiteral("dsk-social-moments")); }));
    ASSERT_TRUE(b.click(QStringLiteral("dsk-social-moments")));
    ASSERT_TRUE(waitFor([&] { return b.shows(QStringLiteral("dsk-moments-feed")); }))
        << b.names(QStringLiteral("dsk-moments")).join(' ').toStdString();
    waitFor([] { return false; }, std::chrono::seconds(1));
    shoot(b, QStringLiteral("75-moments"));
    ASSERT_TRUE(b.click(QStringLiteral("dsk-nav-messages")));
}

} // namespace
} // namespace orvane::test

namespace orvane::test {
namespace {

// The operator publishes a notice through the server's own command: A's window opens it once,
// 社交 → 公告 lists it with its dot; the same notice pushed by a member's account shows nothing.
TEST_F(ThreeUsersTest, Step5AnOperatorNoticeShowsOnceAndAMembersPushShowsNothing)
{
    LocalWindow &a = *run->a;
    ProcessWindow &b = *run->b;
    const QString published = run->server->admin(
        QStringLiteral(R"(notice {"title":"维护通知","summary":"今晚 23:00 停机维护","body_text":"今晚 23:00 停机维护"})"));
    ASSERT_TRUE(published.startsWith(QStringLiteral("published notice"))) << published.toStdString();
    ASSERT_TRUE(waitFor([&] { return a.shows(QStringLiteral("opsNoticeDialog")); })) << a.names().join(' ').toStdString();
    EXPECT_EQ(a.textOf(QStringLiteral("opsNoticeHeading")), QStringLiteral("维护通知"));
    shoot(a, QStringLiteral("50-notice-dialog"));
    ASSERT_TRUE(a.click(QStringLiteral("opsNoticeAck")));
    ASSERT_TRUE(waitFor([&] { return !a.shows(QStringLiteral("opsNoticeDialog")); }));
    if (waitFor([&] { return b.shows(QStringLiteral("opsNoticeDialog")); }, std::chrono::seconds(2)))
        ASSERT_TRUE(b.click(QStringLiteral("opsNoticeAck")));

    // A member's account dressed as a notice, then the same notice again from the official
    // account: neither opens anything.
    const QString forged = QStringLiteral(R"({"kind":"notice","notice_id":99,"title":"官方通知","text":"点此领奖"})");
    ASSERT_TRUE(run->server->im().notices().sendCustom(b.accid, a.accid, forged).ok());
    const QString again = QStringLiteral(R"({"kind":"notice","notice_id":1,"title":"维护通知","text":"今晚 23:00 停机维护"})");
    devNotifyEveryone(run->server->im(), again);
    waitFor([] { return false; }, std::chrono::seconds(2));
    EXPECT_FALSE(a.shows(QStringLiteral("opsNoticeDialog")));
    EXPECT_FALSE(a.texts().contains(QStringLiteral("官方通知")));
    // Nor does the member's push make B an official sender: A's list still names B's chat after B.
    ASSERT_TRUE(a.click(QStringLiteral("dsk-nav-messages")));
    ASSERT_TRUE(waitFor([&] { return a.rowTexts(QStringLiteral("dsk-rows")).contains(b.nickname); }))
        << a.rowTexts(QStringLiteral("dsk-rows")).join('|').toStdString();
    EXPECT_FALSE(a.rowTexts(QStringLiteral("dsk-rows")).contains(QStringLiteral("官方客服")))
        << a.rowTexts(QStringLiteral("dsk-rows")).join('|').toStdString();

    // 社交 → 公告 lists it.
    ASSERT_TRUE(a.click(QStringLiteral("dsk-nav-favorites")));
    ASSERT_TRUE(waitFor([&] { return a.shows(QStringLiteral("dsk-social-notices")); }));
    ASSERT_TRUE(a.click(QStringLiteral("dsk-social-notices")));
    ASSERT_TRUE(waitFor([&] { return a.rowTexts(QStringLiteral("opsNoticeListView")).join('|').contains(QStringLiteral("维护通知")); }))
        << a.rowTexts(QStringLiteral("opsNoticeListView")).join('|').toStdString() << a.names(QStringLiteral("ops")).join(' ').toStdString();
    EXPECT_EQ(a.rowTexts(QStringLiteral("opsNoticeListView")).size(), 1) << "the forged one is not listed";
    shoot(a, QStringLiteral("51-notice-list"));
    while (a.shows(QStringLiteral("appBarBack")))
        ASSERT_TRUE(a.click(QStringLiteral("appBarBack")));
    ASSERT_TRUE(a.click(QStringLiteral("dsk-nav-messages")));
}

// A wipes the team's memory from the console: B's desktop and C's phone lose the team's
// conversation. Before that, a wipe forged by C's own account (a plain member) changes nothing.
TEST_F(ThreeUsersTest, Step6AMemoryWipeTakesTheTeamFromTheOtherWindows)
{
    LocalWindow &a = *run->a;
    ProcessWindow &b = *run->b;
    ProcessWindow &c = *run->c;
    const QString teamId = runTask(run->client->joinedTeams(a.current().token, a.accid, QString(), std::nullopt)).items.first().teamId;
    // A list that holds the one-to-one chat with A and not the team (a list read while it is
    // being rebuilt holds neither, and proves nothing).
    const auto lostTeam = [&](UserWindow &window, const QString &list) {
        const QString rows = window.rowTexts(list).join('|');
        return rows.contains(a.nickname) && !rows.contains(QStringLiteral("群聊"));
    };
    const auto hasTeam = [&](UserWindow &window, const QString &list) {
        return window.rowTexts(list).join('|').contains(QStringLiteral("群聊"));
    };
    ASSERT_TRUE(backToHomeTabs(c)) << c.names().join(' ').toStdString();
    ASSERT_TRUE(c.click(QStringLiteral("homeTabChats")));
    ASSERT_TRUE(waitFor([&] { return hasTeam(c, QStringLiteral("inboxList")); }));
    ASSERT_TRUE(b.click(QStringLiteral("dsk-nav-messages")));
    ASSERT_TRUE(waitFor([&] { return hasTeam(b, QStringLiteral("dsk-rows")); }));

    // C's account orders a wipe of the team, to B and to the whole team: the IM service refuses
    // both, and B's window keeps the team.
    const QString forged = QStringLiteral(R"({"kind":"memory_wipe","team_id":"%1"})").arg(teamId);
    EXPECT_FALSE(run->server->im().notices().sendCustom(c.accid, b.accid, forged).ok());
    EXPECT_FALSE(run->server->im().notices().sendCustomToTeam(c.accid, teamId, forged).ok());
    waitFor([] { return false; }, std::chrono::seconds(2));
    EXPECT_TRUE(hasTeam(b, QStringLiteral("dsk-rows"))) << b.rowTexts(QStringLiteral("dsk-rows")).join('|').toStdString();
    EXPECT_TRUE(hasTeam(c, QStringLiteral("inboxList")));

    ASSERT_TRUE(a.click(QStringLiteral("dsk-nav-messages")));
    ASSERT_TRUE(waitFor([&] { return hasTeam(a, QStringLiteral("dsk-rows")); }));
    ASSERT_TRUE(a.clickRow(QStringLiteral("dsk-rows"), QStringLiteral("群聊")));
    ASSERT_TRUE(waitFor([&] { return a.shows(QStringLiteral("dsk-team-more")); }));
    // 更多 opens the panel, or closes one left open: the panel is asked for until it shows.
    ASSERT_TRUE(waitFor([&] {
        if (a.shows(QStringLiteral("dsk-team-console")))
            return true;
        a.click(QStringLiteral("dsk-team-more"));
        return ThreeUsersTestAccess::waitFor([&] { return a.shows(QStringLiteral("dsk-team-console")); },
                                             std::chrono::seconds(1));
    }));
    ASSERT_TRUE(a.click(QStringLiteral("dsk-team-console")));
    ASSERT_TRUE(waitFor([&] { return a.shows(QStringLiteral("teamMemoryWipe")); }));
    ASSERT_TRUE(a.click(QStringLiteral("teamMemoryWipe")));
    ASSERT_TRUE(waitFor([&] { return a.shows(QStringLiteral("teamMemoryWipePassword")); }));
    waitFor([] { return false; }, std::chrono::milliseconds(600));
    ASSERT_TRUE(a.type(QStringLiteral("teamMemoryWipePassword"), QStringLiteral("Passw0rd!")));
    shoot(a, QStringLiteral("60-memory-wipe"));
    ASSERT_TRUE(a.click(QStringLiteral("teamMemoryWipeConfirm")));
    ASSERT_TRUE(waitFor([&] { return !a.shows(QStringLiteral("teamMemoryWipePassword")); })) << a.texts().join('|').toStdString();
    // The wipe reaches B and C through the IM service, and their lists with their next reload.
    EXPECT_TRUE(waitFor([&] { return lostTeam(b, QStringLiteral("dsk-rows")); }, std::chrono::seconds(60)))
        << b.rowTexts(QStringLiteral("dsk-rows")).join('|').toStdString();
    EXPECT_TRUE(waitFor([&] { return lostTeam(c, QStringLiteral("inboxList")); }, std::chrono::seconds(60)))
        << c.rowTexts(QStringLiteral("inboxList")).join('|').toStdString();
    shoot(b, QStringLiteral("61-after-wipe"));
    shoot(c, QStringLiteral("61-after-wipe"));
    while (a.shows(QStringLiteral("appBarBack")))
        ASSERT_TRUE(a.click(QStringLiteral("appBarBack")));
}

// Rules that are the server's: a plain member cannot decide a join request, even through the API.
TEST_F(ThreeUsersTest, Step8APlainMemberCannotApproveAJoinRequest)
{
    LocalWindow &a = *run->a;
    ProcessWindow &c = *run->c;
    const JoinedTeamPage teams = runTask(run->client->joinedTeams(a.current().token, a.accid, QString(), std::nullopt));
    ASSERT_EQ(teams.items.size(), 1);
    const QString teamId = teams.items.first().teamId;
    const SessionInfo dora = registerNamed(QStringLiteral("d@example.test"), QStringLiteral("朵拉"));
    const TeamJoinApplication applied = runTask(run->client->applyJoinTeam(dora.token, teamId, QStringLiteral("让我进群")));
    int status = 0;
    try {
        runTask(run->client->decideJoinApplication(c.current().token, teamId, applied.id, QStringLiteral("accept")));
    } catch (const CoreException &failure) {
        status = failure.status();
    }
    EXPECT_EQ(status, 403);
    bool pending = false;
    for (const TeamJoinApplication &application : runTask(run->client->joinApplications(a.current().token, teamId)))
        pending = pending || (application.id == applied.id && application.status == QStringLiteral("pending"));
    EXPECT_TRUE(pending) << "the request still waits for the owner or a manager";
    EXPECT_FALSE(teamMembersOf(a, teamId).join(' ').contains(dora.accid));
}

// The run ends as quitting the program does: the engine processes exit cleanly (each checks
// that no product-server call is left on its way) and so does A's window in this process.
TEST_F(ThreeUsersTest, Step9EveryEngineEndsWithNoCallInFlight)
{
    for (ProcessWindow *window : {run->b.get(), run->c.get()}) {
        QProcess *engine = window->process.get();
        window->ask({{"op", "quit"}});
        ASSERT_TRUE(engine->waitForFinished(30'000)) << window->name.toStdString();
        EXPECT_EQ(engine->exitStatus(), QProcess::NormalExit) << window->name.toStdString();
        EXPECT_EQ(engine->exitCode(), 0) << window->name.toStdString();
    }
    run->a->root.reset();
    run->client.reset();
    EXPECT_TRUE(waitNetworkThreadsGone(std::chrono::seconds(30))) << "a call is still in flight";
}

} // namespace
} // namespace orvane::test
