/*
 * Checks the demo data that a server seeds: three accounts that are friends, a conversation
 * between two of them, and a team with roles and an announcement. The fixture seeds first and
 * keeps the returned passwords, with which the tests sign in as an ordinary client would. What the
 * client sees is compared with the IM side's own conversations and messages. A last test, without
 * the fixture, starts two servers on one database file to show that seeding happens once.
 */
#include "dev_fixture.h"

#include "devserver/server/dev_accounts.h"
#include "devserver/server/dev_demo_world.h"
#include "imsdk/nim_conversation.h"
#include "imsdk_service/im_service_side.h"
#include "imsdk_service/service_conversations.h"
#include "imsdk_service/service_messages.h"
#include "imsdk_service/service_teams.h"
#include "run_task.h"

#include <QTemporaryDir>

namespace orvane::test {
namespace {

// Listed in ascending order, the order in which QMap hands out its keys; the first test compares
// the two lists directly.
const QString kDemo1 = QStringLiteral("demo1@orvane.example");
const QString kDemo2 = QStringLiteral("demo2@orvane.example");
const QString kDemo3 = QStringLiteral("demo3@orvane.example");

// A fresh server's first start, as `scripts/run` makes it: the demo world is seeded and the
// three accounts sign in with the passwords it printed.
class DemoWorldTest : public DevServerTest
{
protected:
    void SetUp() override
    {
        // The server must exist before it can be seeded, and the passwords come only from the
        // seeding call.
        DevServerTest::SetUp();
        for (const auto &[email, password] : server->seedDemoAccounts())
            passwords.insert(email, password);
    }

    // Works only for seeded addresses: for others value() gives an empty password.
    SessionInfo demo(const QString &email) { return signIn(email, passwords.value(email)); }

    // Gives an empty string when the account is not a member, so a comparison with a role name
    // then fails.
    QString roleIn(const TeamProfile &team, const QString &accid) const
    {
        for (const TeamMemberInfo &member : team.members) {
            if (member.accid == accid)
                return member.role;
        }
        return QString();
    }

    QMap<QString, QString> passwords;
};

TEST_F(DemoWorldTest, ThreeAccountsAreFriendsOfEachOther)
{
    ASSERT_EQ(passwords.keys(), (QStringList{kDemo1, kDemo2, kDemo3}));
    // All three sign in first, because the expected friends of one account are the accids of the
    // other two.
    QMap<QString, SessionInfo> sessions;
    for (const QString &email : passwords.keys())
        sessions.insert(email, demo(email));
    for (const QString &email : passwords.keys()) {
        QStringList friends;
        for (const FriendInfo &person : runTask(client->friendsList(sessions[email].token, 100, QString(), QString())).items)
            friends.append(person.accid);
        // Both lists are sorted before comparing, so the order in which the server lists friends
        // does not matter.
        friends.sort();
        QStringList others;
        for (const QString &other : passwords.keys()) {
            if (other != email)
                others.append(sessions[other].accid);
        }
        others.sort();
        EXPECT_EQ(friends, others) << email.toStdString();
    }
}

TEST_F(DemoWorldTest, TheConversationShowsInTheListAndInTheImSync)
{
    const SessionInfo one = demo(kDemo1);
    const SessionInfo two = demo(kDemo2);
    // The row is looked up by its peer and not by position, since the list can also hold the
    // team's conversation.
    std::optional<ConversationSummary> row;
    for (const ConversationSummary &candidate : runTask(client->listConversations(two.token))) {
        if (candidate.peer.accid == one.accid)
            row = candidate;
    }
    ASSERT_TRUE(row.has_value()) << "demo2's list shows the conversation with demo1";
    EXPECT_TRUE(row->lastBody.has_value());
    const MessagesPage page = runTask(client->listMessages(two.token, row->id, std::nullopt, std::nullopt, 50));
    ASSERT_EQ(page.items.size(), 3);
    EXPECT_EQ(page.items.at(0).senderAccid, one.accid);
    EXPECT_EQ(page.items.at(1).senderAccid, two.accid);

    // What an IM client's sync hands over: the conversation and its messages, on both sides.
    for (const SessionInfo &side : {one, two}) {
        const QString peer = side.accid == one.accid ? two.accid : one.accid;
        // Both the conversation id and the message key are built from the side's own view, with
        // its own accid first and the peer last, so each pass checks that side's copy.
        const QString imId = joinNimConversationId(side.accid, NimConversationType::P2p, peer);
        bool listed = false;
        for (const NimConversation &conversation : server->im().conversations().list(side.accid))
            listed = listed || conversation.conversationId == imId;
        EXPECT_TRUE(listed) << side.accid.toStdString();
        const QString key = ServiceMessages::keyOf(side.accid, NimConversationType::P2p, peer);
        EXPECT_EQ(server->im().messages().visibleFor(side.accid, key).size(), 3) << side.accid.toStdString();
    }
}

TEST_F(DemoWorldTest, TheTeamHasItsRolesAndAnnouncement)
{
    const SessionInfo one = demo(kDemo1);
    const SessionInfo two = demo(kDemo2);
    const SessionInfo three = demo(kDemo3);
    // Looked at as demo3, the plain member, which also shows that reading the team needs no higher
    // role.
    const JoinedTeamPage joined = runTask(client->joinedTeams(three.token, three.accid, QString(), std::nullopt));
    ASSERT_EQ(joined.items.size(), 1);
    const TeamProfile team = runTask(client->getTeam(three.token, joined.items.at(0).teamId));
    EXPECT_EQ(team.name, QString::fromUtf8(DevDemoWorld::kTeamName));
    EXPECT_EQ(team.ownerAccid, one.accid);
    EXPECT_EQ(roleIn(team, one.accid), QStringLiteral("owner"));
    EXPECT_EQ(roleIn(team, two.accid), QStringLiteral("manager"));
    EXPECT_EQ(roleIn(team, three.accid), QStringLiteral("member"));
    // An absent announcement counts as empty here, so it fails as well.
    EXPECT_FALSE(team.announcement.value_or(QString()).isEmpty());

    bool listed = false;
    for (const ConversationSummary &row : runTask(client->listConversations(three.token)))
        listed = listed || row.peer.teamId == team.teamId;
    EXPECT_TRUE(listed) << "the team's conversation is on demo3's list";
}

// Uses plain TEST because the state has to outlive a server, while the fixture's server gets no
// database path.
TEST(DemoWorldRestart, ARestartSeedsNothingAgain)
{
    // Declared before the servers, so it is destroyed after them and the folder is removed last.
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    DevServer::Options options;
    options.databasePath = folder.filePath(QStringLiteral("state.sqlite"));
    ManualTime time;
    QString demo1;
    {
        // The inner scope destroys the first server before the second opens the same file. Neither
        // is started, as accounts and teams are read directly from the objects.
        DevServer first(options, time, time);
        EXPECT_EQ(first.seedDemoAccounts().size(), 3);
        demo1 = first.accounts().byEmail(kDemo1).value_or(DevAccount{}).accid;
    }
    DevServer again(options, time, time);
    // Seeding reports only accounts it made, so an empty answer means nothing was added; the same
    // accid below shows that the account came from the file.
    EXPECT_TRUE(again.seedDemoAccounts().isEmpty());
    EXPECT_EQ(again.accounts().byEmail(kDemo1).value_or(DevAccount{}).accid, demo1);
    EXPECT_EQ(again.im().teams().joinedTeams(demo1).size(), 1) << "the team was made once";
}

} // namespace
} // namespace orvane::test
