/*
 * Exercises the product API for teams against a development server: membership and roles, history,
 * pins, mutes, join applications, level upgrades and the password check on a memory wipe. Each
 * test starts from a team of an owner and two members, with a fourth account left outside it, and
 * calls the typed client with the token of whoever is acting. refusalOf turns a refused call into
 * a status and a text, so allowed and refused calls can be compared in the same way. Some tests
 * reach past the client, into the server's IM side, its console and log, or raw HTTP, to check
 * that those agree with what the API answers.
 */
#include "dev_fixture.h"

#include "core/transport/core_exception.h"
#include "imsdk/nim_conversation.h"
#include "imsdk_service/im_service_side.h"
#include "imsdk_service/service_messages.h"
#include "imsdk_service/service_teams.h"
#include "run_task.h"

#include <functional>

namespace orvane::test {
namespace {

// The status and user text a call was refused with; status 0 when it went through.
template<typename T>
std::pair<qint64, QString> refusalOf(QCoro::Task<T> task)
{
    // Runs the call to its end and drops its answer. Only CoreException counts as a refusal; an
    // exception of another type leaves this function and fails the test.
    try {
        runTask(std::move(task));
    } catch (const CoreException &failure) {
        return {failure.status(), failure.message()};
    }
    return {0, QString()};
}

// A call whose answer the role table does not need.
template<typename T>
QCoro::Task<void> answered(QCoro::Task<T> task)
{
    // Turns a task with a result into one without, so that calls of different result types fit one
    // table column. The task is taken by value and so lives in this coroutine's frame until it is
    // done.
    co_await std::move(task);
}

// Sets up the team the tests share: owner, alice and bob are in it, and outsider has an account
// but no place in the team. Alice and bob begin as ordinary members, so a test that needs a
// manager appoints one first.
class TeamsTest : public DevServerTest
{
protected:
    void SetUp() override
    {
        DevServerTest::SetUp();
        owner = signedInAccount(QStringLiteral("owner@example.com"));
        alice = signedInAccount(QStringLiteral("alice@example.com"));
        bob = signedInAccount(QStringLiteral("bob@example.com"));
        outsider = signedInAccount(QStringLiteral("outsider@example.com"));
        befriendAll(owner, {alice, bob});
        team = runTask(client->createTeam(owner.token, QStringLiteral("周末爬山"), {alice.accid, bob.accid}));
    }

    // Answers an empty string for an account that is not in the profile, so a missing member fails
    // a role comparison.
    QString roleOf(const TeamProfile &profile, const QString &accid) const
    {
        for (const TeamMemberInfo &member : profile.members) {
            if (member.accid == accid)
                return member.role;
        }
        return QString();
    }

    // A text message sent through the IM service, as a member's client would.
    QString sendText(const SessionInfo &sender, const QString &text)
    {
        NimMessage message;
        message.text = text;
        // The client id comes from the text, so messages within one test need different texts.
        message.messageClientId = QStringLiteral("c-") + text;
        // Calls the message service directly, without a token or a connection. The conversation id
        // is built from the sender's side, as each account names the team conversation from its
        // own end.
        const auto sent = server->im().messages().send(
            sender.accid, QString(), joinNimConversationId(sender.accid, NimConversationType::Team, team.teamId),
            message);
        // A refused send gives an empty id, which callers that turn it into a number would see as
        // 0.
        return sent.data ? sent.data->messageServerId : QString();
    }

    SessionInfo owner, alice, bob, outsider;
    TeamProfile team;
};

TEST_F(TeamsTest, CreateGivesTheOwnerAndMembersWithRoles)
{
    EXPECT_EQ(team.name, QStringLiteral("周末爬山"));
    EXPECT_EQ(team.ownerAccid, owner.accid);
    // The count includes the owner: two were invited and one created the team.
    EXPECT_EQ(team.memberCount, 3);
    EXPECT_EQ(roleOf(team, owner.accid), QStringLiteral("owner"));
    EXPECT_EQ(roleOf(team, alice.accid), QStringLiteral("member"));

    const TeamProfile seen = runTask(client->getTeam(alice.token, team.teamId));
    EXPECT_EQ(seen.members.size(), 3);
    // A team that exists answers 403 to somebody outside it, while an id that names no team
    // answers 404 even to a signed-in owner of another.
    EXPECT_EQ(refusalOf(client->getTeam(outsider.token, team.teamId)).first, 403);
    EXPECT_EQ(refusalOf(client->getTeam(owner.token, QStringLiteral("999999"))).first, 404);
}

// The chat page reports reads under the profile's conversation id: it must be the member's own.
TEST_F(TeamsTest, TheProfileNamesTheViewersOwnTeamConversation)
{
    const QString sent = sendText(owner, QStringLiteral("出发时间"));
    const TeamProfile forAlice = runTask(client->getTeam(alice.token, team.teamId));
    const TeamProfile forBob = runTask(client->getTeam(bob.token, team.teamId));
    ASSERT_GT(forAlice.conversationId, 0);
    // One team has a separate conversation id for each member, so an id taken from another
    // member's profile is of no use.
    EXPECT_NE(forAlice.conversationId, forBob.conversationId);

    // The id alone is not enough: the row must also name this team as its peer, which ties the
    // profile's id to the entry in alice's own list.
    bool listed = false;
    for (const ConversationSummary &row : runTask(client->listConversations(alice.token)))
        listed = listed || (row.id == forAlice.conversationId && row.peer.teamId == team.teamId);
    EXPECT_TRUE(listed);
    EXPECT_EQ(runTask(client->markRead(alice.token, forAlice.conversationId, sent)), 0);
    // The message is one bob can read, but the conversation id is alice's. It is answered as not
    // found, not as forbidden.
    EXPECT_EQ(refusalOf(client->markRead(bob.token, forAlice.conversationId, sent)).first, 404);
}

// Walks one team through a table of calls made by a member, a manager, the owner and an outsider.
// Carol is there as a second manager, so that one manager acting on another can be tried.
TEST_F(TeamsTest, EveryOperationChecksTheActorsRole)
{
    const SessionInfo carol = signedInAccount(QStringLiteral("carol@example.com"));
    befriend(owner, carol);
    runTask(client->inviteTeamMembers(owner.token, team.teamId, {carol.accid}));
    runTask(client->addTeamManager(owner.token, team.teamId, alice.accid));
    runTask(client->addTeamManager(owner.token, team.teamId, carol.accid));
    struct Case
    {
        const char *name;
        // A function rather than a ready task, so that each call is made only when its row is
        // reached and meets the team as the rows before it left it.
        std::function<QCoro::Task<void>()> call;
        // The status refusalOf should report, where 0 means the call was allowed. The role table
        // uses 400 for giving up a manager's post one does not hold, and 403 for acting without
        // the right.
        qint64 status;
    };
    // The lambdas hold these by reference, which works because they are called before the test
    // returns.
    const QString id = team.teamId;
    const QString password = QStringLiteral("Passw0rd!");
    // Run in order: the manager's resignation comes last.
    const std::vector<Case> cases = {
        {"member removes a member", [&] { return client->removeTeamMember(bob.token, id, alice.accid); }, 403},
        {"manager removes the owner", [&] { return client->removeTeamMember(alice.token, id, owner.accid); }, 403},
        {"member renames", [&] { return client->updateTeam(bob.token, id, TeamUpdate{.name = QStringLiteral("x")}); }, 403},
        {"manager renames", [&] { return client->updateTeam(alice.token, id, TeamUpdate{.name = QStringLiteral("y")}); }, 0},
        {"manager edits the announcement", [&] { return client->updateTeam(alice.token, id, TeamUpdate{.announcement = QStringLiteral("a")}); }, 0},
        {"manager switches member cards", [&] { return client->updateTeam(alice.token, id, TeamUpdate{.cardDisabled = 1}); }, 403},
        {"manager switches card sharing", [&] { return client->updateTeam(alice.token, id, TeamUpdate{.shareMode = 0}); }, 403},
        {"manager switches invites", [&] { return client->updateTeam(alice.token, id, TeamUpdate{.inviteMode = 0}); }, 403},
        {"manager renames and switches at once", [&] { return client->updateTeam(alice.token, id, TeamUpdate{.name = QStringLiteral("z"), .inviteMode = 0}); }, 403},
        {"owner switches invites", [&] { return client->updateTeam(owner.token, id, TeamUpdate{.inviteMode = 0}); }, 0},
        {"manager appoints", [&] { return client->addTeamManager(alice.token, id, bob.accid); }, 403},
        {"manager removes another manager", [&] { return client->removeTeamManager(alice.token, id, carol.accid); }, 403},
        {"member removes a manager", [&] { return client->removeTeamManager(bob.token, id, alice.accid); }, 403},
        {"member resigns without being a manager", [&] { return client->removeTeamManager(bob.token, id, bob.accid); }, 400},
        {"member mutes", [&] { return client->setTeamMemberChatBanned(bob.token, id, alice.accid, true); }, 403},
        {"manager mutes the owner", [&] { return client->setTeamMemberChatBanned(alice.token, id, owner.accid, true); }, 403},
        {"manager mutes a member", [&] { return client->setTeamMemberChatBanned(alice.token, id, bob.accid, true); }, 0},
        {"manager mutes in batch", [&] { return client->setTeamMembersChatBanned(alice.token, id, {bob.accid}, false); }, 403},
        {"owner mutes in batch", [&] { return client->setTeamMembersChatBanned(owner.token, id, {bob.accid}, false); }, 0},
        {"member sets the mute mode", [&] { return client->setTeamChatBanned(bob.token, id, 1); }, 403},
        {"manager mutes ordinary members", [&] { return client->setTeamChatBanned(alice.token, id, 1); }, 403},
        {"manager mutes everyone and the owner", [&] { return client->setTeamChatBanned(alice.token, id, 3); }, 403},
        {"member asks an upgrade", [&] { return answered(client->submitTeamUpgradeRequest(bob.token, id, 2, QString())); }, 403},
        {"manager asks an upgrade", [&] { return answered(client->submitTeamUpgradeRequest(alice.token, id, 2, QString())); }, 0},
        {"member wipes the memory", [&] { return answered(client->wipeTeamMemory(bob.token, id, password)); }, 403},
        {"manager wipes the memory", [&] { return answered(client->wipeTeamMemory(alice.token, id, password)); }, 0},
        {"manager clears for everyone", [&] { return answered(client->clearTeamMessages(alice.token, id)); }, 403},
        {"manager sends as a member", [&] { return answered(client->ownerSend(alice.token, id, owner.accid, QStringLiteral("text"), QStringLiteral("c1"), QStringLiteral("hi"), std::nullopt, std::nullopt, std::nullopt)); }, 403},
        {"manager dismisses", [&] { return client->cloudReleaseTeam(alice.token, id); }, 403},
        {"manager transfers", [&] { return client->transferTeamOwner(alice.token, id, bob.accid); }, 403},
        {"outsider invites", [&] { return answered(client->inviteTeamMembers(outsider.token, id, {outsider.accid})); }, 403},
        {"outsider leaves", [&] { return client->leaveTeam(outsider.token, id); }, 403},
        {"owner leaves", [&] { return client->leaveTeam(owner.token, id); }, 403},
        {"owner resigns as a manager", [&] { return client->removeTeamManager(owner.token, id, owner.accid); }, 400},
        {"member renames another", [&] { return client->updateTeamNick(bob.token, id, alice.accid, QStringLiteral("x")); }, 403},
        {"manager removes a member", [&] { return client->removeTeamMember(alice.token, id, bob.accid); }, 0},
        {"manager resigns", [&] { return client->removeTeamManager(alice.token, id, alice.accid); }, 0},
    };
    // The order matters at the end: bob is removed only after his last call as a member, and alice
    // resigns only after her last call as a manager. A new row for either belongs before those
    // two.
    for (const Case &c : cases)
        EXPECT_EQ(refusalOf(c.call()).first, c.status) << c.name;

    const TeamProfile after = runTask(client->getTeam(owner.token, id));
    // The final state backs up the statuses. Alice is a member because she resigned, and carol is
    // still a manager because alice's and not her own removal was carried out.
    EXPECT_EQ(roleOf(after, alice.accid), QStringLiteral("member"));
    EXPECT_EQ(roleOf(after, carol.accid), QStringLiteral("manager"));
    // Only the owner's row may have set this. Alice tried the same value twice, once together with
    // a rename, and was refused both times.
    EXPECT_EQ(after.inviteMode, 0);
    // Alice's attempt to switch member cards off was refused, so it must have left no trace.
    EXPECT_FALSE(teamCardDisabledOf(&after));
}

TEST_F(TeamsTest, LeaveTransferAndDismiss)
{
    runTask(client->leaveTeam(bob.token, team.teamId));
    EXPECT_EQ(runTask(client->getTeam(owner.token, team.teamId)).memberCount, 2);
    // The team still exists, so bob is now answered as an outsider would be.
    EXPECT_EQ(refusalOf(client->getTeam(bob.token, team.teamId)).first, 403);

    runTask(client->transferTeamOwner(owner.token, team.teamId, alice.accid));
    // The former owner's token can still read the profile, which is possible only while that
    // account remains a member.
    const TeamProfile after = runTask(client->getTeam(owner.token, team.teamId));
    EXPECT_EQ(after.ownerAccid, alice.accid);
    EXPECT_EQ(roleOf(after, owner.accid), QStringLiteral("member")); // the former owner stays
    // The right to dismiss moved with the ownership: the same call is refused here and goes
    // through for alice below.
    EXPECT_EQ(refusalOf(client->cloudReleaseTeam(owner.token, team.teamId)).first, 403);

    runTask(client->cloudReleaseTeam(alice.token, team.teamId));
    // After a dismissal the answer is 404 even for the last owner, and not the 403 given to those
    // who left.
    EXPECT_EQ(refusalOf(client->getTeam(alice.token, team.teamId)).first, 404);
    EXPECT_TRUE(runTask(client->joinedTeams(alice.token, alice.accid, QString(), std::nullopt)).items.isEmpty());
}

TEST_F(TeamsTest, ClearingLeavesOnlyTheOwnersNoticeInEveryMembersHistory)
{
    sendText(alice, QStringLiteral("one"));
    sendText(bob, QStringLiteral("two"));
    // Bob sees alice's message as well as his own, so the history really held two items before the
    // clear.
    EXPECT_EQ(runTask(client->teamHistory(bob.token, team.teamId, std::nullopt, std::nullopt, std::nullopt))
                  .items.size(),
              2);

    const TeamClearMessagesResult result = runTask(client->clearTeamMessages(owner.token, team.teamId));
    EXPECT_EQ(result.cleared, 3);
    // Checked for both members, since the history is read per account and clearing it for one
    // would not show that it is gone for the other.
    for (const SessionInfo &member : {alice, bob}) {
        const TeamHistoryPage page =
            runTask(client->teamHistory(member.token, team.teamId, std::nullopt, std::nullopt, std::nullopt));
        // Stops before at(0) if the page is empty. Exactly one item also means that neither "one"
        // nor "two" is left beside the notice.
        ASSERT_EQ(page.items.size(), 1);
        EXPECT_EQ(page.items.at(0).senderAccid, owner.accid);
        EXPECT_EQ(page.items.at(0).body, QStringLiteral("群主清空了本群聊天记录"));
    }
    EXPECT_EQ(refusalOf(client->teamHistory(outsider.token, team.teamId, std::nullopt, std::nullopt, std::nullopt))
                  .first,
              403);
}

TEST_F(TeamsTest, OwnerSendSpeaksAsTheMemberAndOnlyForMembers)
{
    // The token is the owner's and the target is bob; the history read back by alice must show bob
    // as the sender.
    runTask(client->ownerSend(owner.token, team.teamId, bob.accid, QStringLiteral("text"), QStringLiteral("c1"),
                              QStringLiteral("代发"), std::nullopt, std::nullopt, std::nullopt));
    const TeamHistoryPage page =
        runTask(client->teamHistory(alice.token, team.teamId, std::nullopt, std::nullopt, std::nullopt));
    ASSERT_EQ(page.items.size(), 1);
    EXPECT_EQ(page.items.at(0).senderAccid, bob.accid);
    // The target is a real account but not in the team, which is answered as not found. Each call
    // here has its own client id, so a refusal cannot be taken for a repeat of the first send.
    EXPECT_EQ(refusalOf(client->ownerSend(owner.token, team.teamId, outsider.accid, QStringLiteral("text"),
                                          QStringLiteral("c2"), QStringLiteral("x"), std::nullopt, std::nullopt,
                                          std::nullopt))
                  .first,
              404);
    // Two spaces count as no text. Bob is a valid target, so the 400 can only be about the
    // content.
    EXPECT_EQ(refusalOf(client->ownerSend(owner.token, team.teamId, bob.accid, QStringLiteral("text"),
                                          QStringLiteral("c3"), QStringLiteral("  "), std::nullopt, std::nullopt,
                                          std::nullopt))
                  .first,
              400);
}

TEST_F(TeamsTest, MemoryWipeChecksThePassword)
{
    // The text is checked along with the status, because a caller without the right to wipe is
    // answered with 403 too.
    const auto wrong = refusalOf(client->wipeTeamMemory(owner.token, team.teamId, QStringLiteral("nope")));
    EXPECT_EQ(wrong.first, 403);
    EXPECT_EQ(wrong.second, QStringLiteral("密码错误"));
    // One wrong guess does not lock the account, so the right password still works straight after
    // it.
    EXPECT_EQ(refusalOf(client->wipeTeamMemory(owner.token, team.teamId, QStringLiteral("Passw0rd!"))).first, 0);
}

// Guessing the password through the wipe counts toward the sign-in lock, for the owner and for
// a manager alike, and no guess reaches the server's log.
TEST_F(TeamsTest, MemoryWipeGuessesLockTheAccount)
{
    // An ordinary member may not wipe at all, so alice has to be a manager before her password is
    // even a question.
    runTask(client->addTeamManager(owner.token, team.teamId, alice.accid));
    struct Wiper
    {
        const char *role;
        SessionInfo session;
        QString email;
    };
    // The e-mail address is kept beside the session because signing in needs it, while the wipe
    // needs the token. Both accounts go through the same steps, one after the other, so a lock on
    // the owner must not change the count for alice.
    const Wiper wipers[] = {{"owner", owner, QStringLiteral("owner@example.com")},
                            {"manager", alice, QStringLiteral("alice@example.com")}};
    for (const auto &[role, wiper, email] : wipers) {
        SCOPED_TRACE(role);
        // Guesses 1 to 5 must each be answered as a plain wrong password. The lock shows from the
        // sixth on.
        for (int i = 1; i <= 5; ++i) {
            const auto wrong = refusalOf(client->wipeTeamMemory(wiper.token, team.teamId,
                                                                QStringLiteral("wipe-guess-%1").arg(i)));
            EXPECT_EQ(wrong, std::make_pair(qint64(403), QStringLiteral("密码错误"))) << i;
        }
        // Keeps the whole exception rather than refusalOf's pair, because the error code is
        // compared below as well as the status and the text.
        std::optional<CoreException> wipeRefusal;
        try {
            runTask(client->wipeTeamMemory(wiper.token, team.teamId, QStringLiteral("wipe-guess-6")));
        } catch (const CoreException &failure) {
            wipeRefusal = failure;
        }
        // Also guards the uses of wipeRefusal further down, which need a value.
        ASSERT_TRUE(wipeRefusal.has_value()) << "a sixth guess went through";
        try {
            // Signing in must fail too, and with the same status, code and message as the sixth
            // guess. That shows one lock behind both ways in, not a separate counter for the wipe.
            signIn(email);
            ADD_FAILURE() << "signed in while locked";
        } catch (const CoreException &failure) {
            EXPECT_EQ(failure.code(), Json("USER_LOCKED"));
            EXPECT_EQ(wipeRefusal->status(), failure.status());
            EXPECT_EQ(wipeRefusal->code(), failure.code());
            EXPECT_EQ(wipeRefusal->message(), failure.message());
        }
        // Locked, even the right password is refused.
        EXPECT_EQ(refusalOf(client->wipeTeamMemory(wiper.token, team.teamId, QStringLiteral("Passw0rd!"))),
                  std::make_pair(wipeRefusal->status(), wipeRefusal->message()));
    }
    // All guesses share the stem wipe-guess, so one search covers those of both accounts. as_const
    // keeps the loop from detaching the Qt list.
    for (const QString &line : std::as_const(log)) {
        EXPECT_FALSE(line.contains(QStringLiteral("wipe-guess"))) << line.toStdString();
        EXPECT_FALSE(line.contains(QStringLiteral("Passw0rd!"))) << line.toStdString();
    }
}

// The administrator decides upgrade requests on the server's console: approval moves the team
// to the level and its limit, rejection leaves the team and gives the requester the note.
TEST_F(TeamsTest, TheAdministratorDecidesUpgradeRequests)
{
    // Only the owner or a manager may ask for an upgrade, and the requester here should be
    // somebody other than the owner, so that the two lists of requests can be told apart at the
    // end.
    runTask(client->addTeamManager(owner.token, team.teamId, alice.accid));
    const TeamQuotaRequest first =
        runTask(client->submitTeamUpgradeRequest(alice.token, team.teamId, 2, QStringLiteral("人多")));
    EXPECT_TRUE(log.contains(QStringLiteral("upgrade request %1: team %2 asks level 2 (from %3)")
                                 .arg(first.id)
                                 .arg(team.teamId, alice.accid)))
        << "the administrator finds the number in the log";
    // The console command takes the request's number, the decision and then a free note. The note
    // 已付款 comes back in alice's own list below.
    EXPECT_EQ(server->admin(QStringLiteral("upgrade %1 approve 已付款").arg(first.id)),
              QStringLiteral("upgrade request %1 approved: team %2 takes up to 500 members").arg(first.id).arg(team.teamId));
    const TeamProfile raised = runTask(client->getTeam(bob.token, team.teamId));
    EXPECT_EQ(raised.levelId, 2);
    EXPECT_EQ(raised.memberLimit, 500);
    // The limit is held on the IM side as well, so raising it only in the product profile would
    // leave the two apart.
    EXPECT_EQ(server->im().teams().team(team.teamId)->memberLimit, 500) << "IM clients read the limit too";

    // Asks for level 3 while the team is at level 2, so a rejection that still moved the team
    // would show in the level read afterwards.
    const TeamQuotaRequest second = runTask(client->submitTeamUpgradeRequest(owner.token, team.teamId, 3, QString()));
    // The note has spaces around it on purpose: the requester's list below must show it trimmed.
    EXPECT_EQ(server->admin(QStringLiteral("upgrade %1 reject  请先完成付款 ").arg(second.id)),
              QStringLiteral("upgrade request %1 rejected").arg(second.id));
    // A decided request stays as decided.
    EXPECT_EQ(server->admin(QStringLiteral("upgrade %1 approve").arg(second.id)),
              QStringLiteral("upgrade request %1 is already rejected").arg(second.id));
    EXPECT_EQ(server->admin(QStringLiteral("upgrade 999 approve")), QStringLiteral("no upgrade request 999"));

    const TeamProfile kept = runTask(client->getTeam(owner.token, team.teamId));
    EXPECT_EQ(kept.levelId, 2);
    EXPECT_EQ(kept.memberLimit, 500);
    // Each account sees only the request it made, though both are about the same team: the owner
    // the rejected one, alice the approved one.
    EXPECT_EQ(runTask(client->myQuotaRequests(owner.token)),
              (QList<TeamQuotaRequest>{{second.id, team.teamId, QStringLiteral("rejected"), QStringLiteral("请先完成付款")}}));
    EXPECT_EQ(runTask(client->myQuotaRequests(alice.token)),
              (QList<TeamQuotaRequest>{{first.id, team.teamId, QStringLiteral("approved"), QStringLiteral("已付款")}}));
}

TEST_F(TeamsTest, JoinedTeamsPageTokenPastTheEndGivesTheLastPage)
{
    // The token still fits a signed 64-bit number, being 7 below the largest, 9223372036854775807.
    // Adding the limit of 100 to it would overflow, so a page end must not be worked out by that
    // plain sum.
    const auto page = raw("GET", QStringLiteral("/api/v1/accounts/%1/joined-teams?page_token=9223372036854775800&limit=100")
                                     .arg(bob.accid), {}, {}, bob.token);
    EXPECT_EQ(page.status, 200);
    const Json data = page.body.value("data", Json::object());
    // The fallback is a null value, which equals neither an empty list nor false, so a missing key
    // fails here too.
    EXPECT_EQ(data.value("items", Json()), Json::array());
    EXPECT_EQ(data.value("has_more", Json()), Json(false));
    EXPECT_FALSE(data.contains("next_token"));
}

TEST_F(TeamsTest, PinsAreForTheOwnerAndListTheMessage)
{
    runTask(client->addTeamManager(owner.token, team.teamId, alice.accid));
    // The pin calls take the server's message id as a number. A failed send would give 0 here.
    const qint64 id = sendText(alice, QStringLiteral("pin me")).toLongLong();
    EXPECT_EQ(refusalOf(client->pinTeamMessage(bob.token, team.teamId, id, std::nullopt)).first, 403);
    EXPECT_EQ(refusalOf(client->pinTeamMessage(alice.token, team.teamId, id, std::nullopt)).first, 403)
        << "managers may not pin";
    const QList<TeamPinnedItem> pins = runTask(client->pinTeamMessage(owner.token, team.teamId, id, std::nullopt));
    ASSERT_EQ(pins.size(), 1);
    EXPECT_EQ(pins.at(0).messageId, id);
    // Stops before the message is read through the optional below.
    ASSERT_TRUE(pins.at(0).message.has_value());
    EXPECT_EQ(pins.at(0).message->text, QStringLiteral("pin me"));
    // Listing is open to ordinary members, while pinning and unpinning are the owner's alone.
    EXPECT_EQ(runTask(client->listTeamPins(bob.token, team.teamId)).size(), 1);
    EXPECT_EQ(refusalOf(client->unpinTeamMessage(alice.token, team.teamId, id)).first, 403);
    EXPECT_TRUE(runTask(client->unpinTeamMessage(owner.token, team.teamId, id)).isEmpty());
    // The owner has the right to pin, so the refusal is about the id, which belongs to no message
    // in this team.
    EXPECT_EQ(refusalOf(client->pinTeamMessage(owner.token, team.teamId, 123, std::nullopt)).first, 404);
}

// A banned team, and a frozen one until its end, keep their pins as they are.
TEST_F(TeamsTest, ALockedTeamKeepsItsPins)
{
    // Both messages are sent before any lock is set. One is pinned, so that unpinning can be
    // tried, and the other is left free, so that pinning can.
    const qint64 kept = sendText(alice, QStringLiteral("kept")).toLongLong();
    const qint64 other = sendText(alice, QStringLiteral("other")).toLongLong();
    runTask(client->pinTeamMessage(owner.token, team.teamId, kept, std::nullopt));
    // The lock's times are in milliseconds on the server's own clock, which follows the test's
    // manual time.
    const qint64 now = server->im().nowMs();
    struct Case
    {
        const char *name;
        DevTeamLock lock;
        TeamLockState shown;
    };
    // The ban has no end. The freeze ends 3,600,000 ms from now, which is one hour.
    const Case cases[] = {
        {"banned", DevTeamLock{DevTeamLock::State::Banned, now, std::nullopt}, TeamLockState::Banned},
        {"frozen", DevTeamLock{DevTeamLock::State::Frozen, now, now + 3'600'000}, TeamLockState::Frozen},
    };
    for (const Case &c : cases) {
        // Setting a lock replaces the one before it, so the second round sees a freeze and no
        // longer the ban.
        server->setTeamLock(team.teamId, c.lock);
        EXPECT_EQ(runTask(client->getTeam(bob.token, team.teamId)).teamLock(), c.shown) << c.name;
        EXPECT_EQ(refusalOf(client->pinTeamMessage(owner.token, team.teamId, other, std::nullopt)).first, 403)
            << c.name;
        EXPECT_EQ(refusalOf(client->unpinTeamMessage(owner.token, team.teamId, kept)).first, 403) << c.name;
        // Read by a member, which also shows that the list stays readable while the team is
        // locked.
        EXPECT_EQ(runTask(client->listTeamPins(bob.token, team.teamId)).size(), 1) << c.name;
    }

    // A freeze ends by itself.
    time.advance(std::chrono::hours(2));
    // Two hours pass the one-hour end, and nobody lifts the lock: the state is worked out from the
    // clock.
    EXPECT_EQ(runTask(client->getTeam(bob.token, team.teamId)).teamLock(), TeamLockState::None);
    // Two pins, because the one made before the locks is still there beside the new one.
    EXPECT_EQ(runTask(client->pinTeamMessage(owner.token, team.teamId, other, std::nullopt)).size(), 2);
}

TEST_F(TeamsTest, SwitchesWindowsAndMutesShowInTheProfile)
{
    runTask(client->updateTeam(owner.token, team.teamId,
                               TeamUpdate{.announcement = QStringLiteral("周六八点集合"), .cardDisabled = 1}));
    runTask(client->setTeamChatBanned(owner.token, team.teamId, 1));
    runTask(client->setTeamMemberChatBanned(owner.token, team.teamId, bob.accid, true));
    runTask(client->markTeamAnnouncementRead(alice.token, team.teamId, QStringLiteral("00112233AABBCCDD")));
    // Windows are minutes of the day: 540 to 1080 is 09:00 to 18:00. The second, 1320 to 360, is
    // 22:00 to 06:00, so a start later than its end is accepted and means a window over midnight.
    const TeamProfile windowed =
        runTask(client->updateSpeakWindow(owner.token, team.teamId, {SpeakSpan{540, 1080}, SpeakSpan{1320, 360}}));
    EXPECT_EQ(windowed.speakWindows.size(), 2);

    const TeamProfile seen = runTask(client->getTeam(alice.token, team.teamId));
    EXPECT_EQ(seen.announcement, QStringLiteral("周六八点集合"));
    EXPECT_TRUE(teamCardDisabledOf(&seen));
    EXPECT_EQ(seen.chatBannedMode, 1);
    // The hash was sent in mixed case and is given back in lower case, so clients must compare
    // against the lower-case form.
    EXPECT_EQ(seen.seenAnnouncementHash, QStringLiteral("00112233aabbccdd"));
    // The flag is each member's own mute. The team-wide mode set above must not show up in it, so
    // it is true for bob alone.
    for (const TeamMemberInfo &member : seen.members)
        EXPECT_EQ(member.chatBanned, member.accid == bob.accid) << member.accid.toStdString();
    // Modes 1 and 3 are accepted elsewhere in these tests; 2 is refused as a bad value, even from
    // the owner.
    EXPECT_EQ(refusalOf(client->setTeamChatBanned(owner.token, team.teamId, 2)).first, 400);
}

TEST_F(TeamsTest, ApplicationsAreDecidedByStaff)
{
    const TeamJoinApplication applied =
        runTask(client->applyJoinTeam(outsider.token, team.teamId, QStringLiteral("申请加入")));
    EXPECT_EQ(applied.status, QStringLiteral("pending"));
    // Bob belongs to the team but is not staff, so he may neither see the applications nor decide
    // them.
    EXPECT_EQ(refusalOf(client->joinApplications(bob.token, team.teamId)).first, 403);
    EXPECT_EQ(refusalOf(client->decideJoinApplication(bob.token, team.teamId, applied.id, QStringLiteral("accept")))
                  .first,
              403);
    EXPECT_EQ(runTask(client->joinApplications(owner.token, team.teamId)).size(), 1);
    const TeamJoinApplication decided =
        runTask(client->decideJoinApplication(owner.token, team.teamId, applied.id, QStringLiteral("accept")));
    EXPECT_EQ(decided.status, QStringLiteral("accepted"));
    // The applicant reads the profile with their own token, so this shows both the access and the
    // count, three before and one more now.
    EXPECT_EQ(runTask(client->getTeam(outsider.token, team.teamId)).memberCount, 4);
    // Applying again once inside is a conflict, not a new pending request.
    EXPECT_EQ(refusalOf(client->applyJoinTeam(outsider.token, team.teamId, QString())).first, 409);
}

// An application made through the IM SDK and one through the product API are one request:
// accepting either leaves nothing waiting on the other side.
TEST_F(TeamsTest, AcceptingThroughTheProductApiSettlesTheImApplication)
{
    // The IM application is made first, so the product one that follows meets a request already
    // waiting for the same account and team.
    ASSERT_TRUE(server->im().teams().apply(outsider.accid, team.teamId, NimTeamType::Normal, QStringLiteral("我也去")).ok());
    const TeamJoinApplication applied =
        runTask(client->applyJoinTeam(outsider.token, team.teamId, QStringLiteral("我也去")));
    runTask(client->decideJoinApplication(owner.token, team.teamId, applied.id, QStringLiteral("accept")));
    // Initial is the undecided state. Any action still in it would leave IM clients showing a
    // request that has already been answered.
    for (const NimTeamJoinAction &action : server->im().teams().applications(team.teamId))
        EXPECT_NE(action.actionStatus, NimTeamJoinActionStatus::Initial) << action.fromAccountId.toStdString();
}

TEST_F(TeamsTest, JoinedTeamsLevelsAndUpgradesBelongToTheirAccount)
{
    const JoinedTeamPage page = runTask(client->joinedTeams(bob.token, bob.accid, QString(), 10));
    ASSERT_EQ(page.items.size(), 1);
    EXPECT_EQ(page.items.at(0).teamId, team.teamId);
    // Bob and the owner share a team, yet one account's list of teams is not open to another.
    EXPECT_EQ(refusalOf(client->joinedTeams(bob.token, owner.accid, QString(), std::nullopt)).first, 403);

    const QList<TeamLevel> levels = runTask(client->listTeamLevels(bob.token));
    // Stops before at(1) below, which needs at least two levels.
    ASSERT_EQ(levels.size(), 3);
    // The owner asks for the same level next and succeeds, so this refusal comes from bob's role
    // and not from the level.
    EXPECT_EQ(refusalOf(client->submitTeamUpgradeRequest(bob.token, team.teamId, levels.at(1).id, QString())).first,
              403);
    const TeamQuotaRequest request =
        runTask(client->submitTeamUpgradeRequest(owner.token, team.teamId, levels.at(1).id, QStringLiteral("人多")));
    EXPECT_EQ(request.status, QStringLiteral("pending"));
    // The request is listed for the account that made it, not for the whole team: bob is a member
    // and sees none.
    EXPECT_EQ(runTask(client->myQuotaRequests(owner.token)).size(), 1);
    EXPECT_TRUE(runTask(client->myQuotaRequests(bob.token)).isEmpty());
}

// Sends raw bodies, since the typed client could not produce most of these. All go out with the
// owner's token and the JSON content type, so neither the role nor the format can be the reason
// for a refusal.
TEST_F(TeamsTest, WronglyTypedBodiesAreRefused)
{
    const QString base = QStringLiteral("/api/v1/teams/") + team.teamId;
    struct Case
    {
        QByteArray method;
        QString path;
        QByteArray body;
    };
    // Most rows break a type: a number for a name, a string for a list, true for a mode, "540" for
    // a minute, 1 for a flag. The others have the right type and a bad value, such as a name of
    // spaces or an end of 1440, one past 1439, the last minute of a day.
    const std::vector<Case> cases = {
        {"POST", QStringLiteral("/api/v1/teams"), R"({"name": 42, "member_accids": []})"},
        {"POST", QStringLiteral("/api/v1/teams"), R"({"name": "x", "member_accids": "abc"})"},
        {"POST", QStringLiteral("/api/v1/teams"), R"({"name": "  ", "member_accids": []})"},
        {"PATCH", base, R"({"invite_mode": true})"},
        {"PATCH", base + QStringLiteral("/speak-window"), R"({"windows": [{"start": "540", "end": 600}]})"},
        {"PATCH", base + QStringLiteral("/speak-window"), R"({"windows": [{"start": 0, "end": 1440}]})"},
        {"POST", base + QStringLiteral("/members/") + bob.accid + QStringLiteral("/chat-banned"), R"({"chat_banned": 1})"},
        {"POST", base + QStringLiteral("/announcement-read"), R"({"hash": "xyz"})"},
        {"GET", base + QStringLiteral("/messages/abc"), {}},
    };
    for (const Case &c : cases) {
        const RawReply reply = raw(c.method, c.path, c.body, "application/json", owner.token);
        EXPECT_EQ(reply.status, 400) << c.path.toStdString() << " " << c.body.toStdString();
    }
}

} // namespace
} // namespace orvane::test
