/*
 * Checks over wire sessions who may read, write, revoke or delete in a conversation, and what the
 * service stores when a send is repeated. Tests sign accounts in as peers, let them send protocol
 * calls and judge the answer codes, the returned data and the pushes other peers receive.
 * Membership changes are made directly on the service in between. Each account has its own id for
 * the same conversation, so a message returned to one peer must be re-addressed before another
 * peer can refer to it.
 */
#include "wire_fixture.h"

#include "imsdk/nim_codes.h"
#include "imsdk_service/service_messages.h"
#include "imsdk_service/service_rules.h"
#include "imsdk_service/service_teams.h"
#include "imsdk_wire/wire_codec.h"

#include <algorithm>
#include <chrono>

namespace orvane::test {
namespace {

// Who reads a conversation, who writes into it, and what a retried send stores: spoken over
// the protocol, as a modified client could.
class WireAccess : public WireTest
{
protected:
    // A team "t2" of ov1 alone: ov2 and ov3 are outsiders to it.
    void makePrivateTeam()
    {
        NimTeam team;
        team.teamId = QStringLiteral("t2");
        team.name = QStringLiteral("私密");
        team.ownerAccountId = QStringLiteral("ov1");
        service->teams().create(team, {});
    }

    // The client id is added only when one is given, so a plain send leaves the field as
    // textMessage() made it.
    static Json sendParams(const QString &conversationId, const QString &text, const QString &clientId = {})
    {
        Json message = textMessage(text);
        if (!clientId.isEmpty())
            message["messageClientId"] = utf8(clientId);
        return Json{{"conversationId", utf8(conversationId)}, {"message", message}};
    }

    // Returns the message as the service answered it, with its server id and time. Tests need
    // these to revoke, find or compare the message later.
    NimMessage send(WirePeer &peer, const QString &conversationId, const QString &text, const QString &clientId = {})
    {
        const auto sent = peer.call("messages.send", sendParams(conversationId, text, clientId));
        EXPECT_EQ(sent.code, 200) << text.toStdString();
        NimMessage stored;
        EXPECT_TRUE(fromWire(sent.data, stored));
        return stored;
    }

    // The texts of the messages, in order.
    static QStringList textsOf(const Json &messages)
    {
        QStringList out;
        for (const Json &item : messages) {
            NimMessage message;
            // Messages without text are passed over, so team notices do not turn up in the lists
            // that tests compare.
            if (fromWire(item, message) && message.text)
                out.append(*message.text);
        }
        return out;
    }

    // Reads as the peer's own account, so the conversation id must be the one for that account's
    // side.
    QStringList queried(WirePeer &peer, const QString &conversationId)
    {
        NimMessageListOption option;
        option.conversationId = conversationId;
        option.limit = 100;
        const auto answer = peer.call("messages.query", Json{{"option", toWire(option)}});
        EXPECT_EQ(answer.code, 200);
        return textsOf(answer.data);
    }
};

// Opening the conversation is refused outright, but a sync that names the foreign team still
// succeeds and just returns nothing for it. A client with an outdated list of teams can therefore
// still sync the rest.
TEST_F(WireAccess, AnOutsiderCannotOpenATeamsConversationNorSyncItsHistory)
{
    makePrivateTeam();
    WirePeer &owner = signedIn("ov1");
    send(owner, teamOf("ov1", "t2"), QStringLiteral("只给自己看"));
    WirePeer &outsider = signedIn("ov2");
    EXPECT_EQ(outsider.call("conversations.create", Json{{"conversationId", utf8(teamOf("ov2", "t2"))}}).code,
              nimcode::kForbidden);
    const auto synced = outsider.call("sync", Json{{"knownTeamIds", Json::array({"t2"})}});
    ASSERT_EQ(synced.code, 200);
    EXPECT_TRUE(synced.data["conversations"].empty());
    EXPECT_TRUE(synced.data["messages"].empty());
    // A one-to-one conversation is still made on request.
    EXPECT_EQ(outsider.call("conversations.create", Json{{"conversationId", utf8(p2pOf("ov2", "ov3"))}}).code, 200);
}

// Tells two refusals apart: a team that exists but does not include the asker is forbidden, and a
// team that does not exist is not found. The request repeats ov1 and names a stranger, so four
// asked ids must give two members, in the order they were first asked.
TEST_F(WireAccess, OnlyAMemberLearnsTheRolesInATeam)
{
    makeTeam();
    makePrivateTeam();
    const auto ask = [](WirePeer &peer, const char *teamId) {
        return peer.call("teams.members", Json{{"teamId", teamId},
                                              {"teamType", int(NimTeamType::Normal)},
                                              {"accountIds", Json::array({"ov1", "ov2", "ov1", "nobody"})}});
    };
    WirePeer &member = signedIn("ov2");
    const auto roles = ask(member, "t1");
    ASSERT_EQ(roles.code, 200);
    QList<NimTeamMember> members;
    ASSERT_TRUE(fromWire(roles.data, members));
    ASSERT_EQ(members.size(), 2) << "each asked member once, nobody else";
    EXPECT_EQ(members[0].accountId, QStringLiteral("ov1"));
    EXPECT_EQ(members[0].memberRole, NimTeamMemberRole::Owner);
    EXPECT_EQ(members[1].memberRole, NimTeamMemberRole::Normal);
    EXPECT_EQ(ask(member, "t2").code, nimcode::kForbidden) << "an outsider to t2";
    EXPECT_EQ(ask(member, "t9").code, nimcode::kNotFound);
}

// Leaving and being removed must have the same effect, so both run through the same steps. The
// former member keeps what was said before, and sync, conversation row, history query and lookup
// by reference must each hide what came later.
TEST_F(WireAccess, AFormerMemberReadsNothingSaidAfterTheDeparture)
{
    const struct
    {
        const char *name;
        bool kicked;
    } cases[] = {{"left", false}, {"kicked", true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // ov3's departure would carry over into the second case, so each case gets a new service.
        // The peers go first, as they were signed in to the old one.
        peers.clear();
        service = std::make_shared<ImServiceSide>(appKey(), time, permissiveServiceRules());
        service->accounts().add("ov1", "tok-1");
        service->accounts().add("ov2", "tok-2");
        service->accounts().add("ov3", "tok-3");
        makeTeam();
        WirePeer &owner = signedIn("ov1");
        send(owner, teamOf("ov1", "t1"), QStringLiteral("走之前"));
        if (c.kicked)
            service->teams().kickMembers("t1", "ov1", {"ov3"});
        else
            service->teams().leave("t1", "ov3");
        // Puts a second between the departure and the next message, so the two cannot share a
        // time.
        time.advance(std::chrono::seconds(1));
        const NimMessage after = send(owner, teamOf("ov1", "t1"), QStringLiteral("走之后"));

        WirePeer &former = signedIn("ov3");
        const auto synced = former.call("sync", Json{{"knownTeamIds", Json::array({"t1"})}});
        ASSERT_EQ(synced.code, 200);
        const QStringList syncedTexts = textsOf(synced.data["messages"]);
        EXPECT_TRUE(syncedTexts.contains(QStringLiteral("走之前")));
        EXPECT_FALSE(syncedTexts.contains(QStringLiteral("走之后")));
        ASSERT_EQ(synced.data["conversations"].size(), 1u);
        NimConversation row;
        ASSERT_TRUE(fromWire(synced.data["conversations"][0], row));
        ASSERT_TRUE(row.lastMessage.has_value());
        // The row is still listed, but its preview must not give away the newer message.
        EXPECT_NE(row.lastMessage->messageRefer.messageServerId, after.messageServerId);

        const QStringList history = queried(former, teamOf("ov3", "t1"));
        EXPECT_TRUE(history.contains(QStringLiteral("走之前")));
        EXPECT_FALSE(history.contains(QStringLiteral("走之后")));
        NimMessageRefer refer = after.refer();
        // The reference is given ov3's own id for the conversation. The message is then reported
        // as not found, the same as one that does not exist.
        refer.conversationId = teamOf("ov3", "t1");
        EXPECT_EQ(former.call("messages.find", Json{{"refer", toWire(refer)}}).code, nimcode::kNotFound);
        // Back in the team, the member reads on.
        service->teams().addMembers("t1", "ov1", {"ov3"});
        // Coming back opens the whole history again, including the message sent while ov3 was
        // away.
        EXPECT_TRUE(queried(former, teamOf("ov3", "t1")).contains(QStringLiteral("走之后")));
    }
}

// The two calls are refused with different codes: deleting is forbidden, while revoking reports
// the message as not found. The owner's query at the end shows that neither attempt changed the
// team's history.
TEST_F(WireAccess, AnOutsiderCannotDeleteOrRevokeATeamsMessage)
{
    makePrivateTeam();
    WirePeer &owner = signedIn("ov1");
    NimMessage sent = send(owner, teamOf("ov1", "t2"), QStringLiteral("内部"));
    sent.conversationId = teamOf("ov2", "t2");
    WirePeer &outsider = signedIn("ov2");
    EXPECT_EQ(outsider.call("messages.delete", Json{{"message", toWire(sent)}}).code, nimcode::kForbidden);
    EXPECT_EQ(outsider.call("messages.revoke", Json{{"message", toWire(sent)}}).code, nimcode::kNotFound);
    EXPECT_EQ(queried(owner, teamOf("ov1", "t2")), QStringList{QStringLiteral("内部")});
}

// A week is long enough for an ordinary revoke to be too late, as the owner's attempt on their own
// message shows. At the same age, manager and owner can still revoke what a plain member wrote, so
// the limit depends on whose message it is as well as on the caller's role.
TEST_F(WireAccess, StaffRecallAnotherMembersMessageAtAnyAgeButTheirOwnWithinTheWindow)
{
    makeTeam();
    service->teams().setManager("t1", "ov1", "ov3", true);
    WirePeer &owner = signedIn("ov1");
    WirePeer &member = signedIn("ov2");
    WirePeer &manager = signedIn("ov3");
    NimMessage byMember1 = send(member, teamOf("ov2", "t1"), QStringLiteral("一"));
    NimMessage byMember2 = send(member, teamOf("ov2", "t1"), QStringLiteral("二"));
    NimMessage byOwner = send(owner, teamOf("ov1", "t1"), QStringLiteral("群主自己"));
    time.advance(std::chrono::hours(24 * 7));
    byMember1.conversationId = teamOf("ov3", "t1");
    EXPECT_EQ(manager.call("messages.revoke", Json{{"message", toWire(byMember1)}}).code, 200);
    byMember2.conversationId = teamOf("ov1", "t1");
    EXPECT_EQ(owner.call("messages.revoke", Json{{"message", toWire(byMember2)}}).code, 200);
    EXPECT_EQ(owner.call("messages.revoke", Json{{"message", toWire(byOwner)}}).code, nimcode::kRevokeWindowPassed);
}

// A client that missed the answer sends again with the same client id. It must get the first
// message back, with the same server id and time, while the receiver gets no second push and the
// history keeps one copy.
TEST_F(WireAccess, ARetriedSendIsStoredOnce)
{
    makeTeam();
    WirePeer &alice = signedIn("ov1");
    WirePeer &bob = signedIn("ov2");
    const struct
    {
        const char *name;
        QString conversation;
    } cases[] = {{"one to one", p2pOf("ov1", "ov2")}, {"team", teamOf("ov1", "t1")}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case has its own client id. With a shared one, the team send would look like a
        // retry of the one-to-one send by the same sender.
        const QString clientId = QStringLiteral("retry-") + QString::fromLatin1(c.name);
        const NimMessage first = send(alice, c.conversation, QStringLiteral("重发"), clientId);
        const int pushesBefore = int(bob.pushes("messages.received").size());
        const NimMessage again = send(alice, c.conversation, QStringLiteral("重发"), clientId);
        EXPECT_EQ(again.messageServerId, first.messageServerId);
        EXPECT_EQ(again.createTime, first.createTime);
        EXPECT_EQ(int(bob.pushes("messages.received").size()), pushesBefore);
        EXPECT_EQ(queried(alice, c.conversation).count(QStringLiteral("重发")), 1);
    }
    // The same client id from another sender is that sender's own message.
    const NimMessage bobs = send(bob, teamOf("ov2", "t1"), QStringLiteral("别人的"), QStringLiteral("retry-team"));
    EXPECT_EQ(bobs.senderId, QStringLiteral("ov2"));
    EXPECT_EQ(bobs.text, QStringLiteral("别人的"));
}

// Rules of a host where ov2 refuses ov1: everything else as permissive.
class RefusingRules final : public ServiceRules
{
public:
    // The refusal works in one direction: ov1 to ov2 fails, while ov2 to ov1 passes, as does any
    // other pair.
    NimStatus mayMessage(const QString &sender, const QString &receiver, const NimMessage *) const override
    {
        return sender == QStringLiteral("ov1") && receiver == QStringLiteral("ov2")
                   ? NimStatus::failure(nimcode::kForbidden, QStringLiteral("拒收"))
                   : nimOk();
    }
    QStringList addableToTeam(const QString &, const QString &, const QStringList &accounts) const override
    {
        return accounts;
    }
    NimStatus mayPost(const QString &, const QString &, ServicePost, const NimMessage *) const override
    {
        return nimOk();
    }
    NimStatus mayChangeTeam(const QString &, const QString &, ServiceTeamChange) const override { return nimOk(); }
};

// A refused send must leave no trace, so the test also checks that ov2 gets no push and has
// nothing in the history. The last two sends show that the refusal covers neither another receiver
// nor the opposite direction.
TEST_F(WireAccess, TheRulesRefuseAClientsOneToOneSend)
{
    service = std::make_shared<ImServiceSide>(appKey(), time, std::make_shared<RefusingRules>());
    // The third character of the name is its digit, so "ov1" gets the token "tok-1", the same form
    // the other tests here use when they add accounts by hand.
    for (const char *account : {"ov1", "ov2", "ov3"})
        service->accounts().add(account, QStringLiteral("tok-") + QChar(QLatin1Char(account[2])));
    WirePeer &alice = signedIn("ov1");
    WirePeer &bob = signedIn("ov2");
    EXPECT_EQ(alice.call("messages.send", sendParams(p2pOf("ov1", "ov2"), QStringLiteral("在吗"))).code,
              nimcode::kForbidden);
    EXPECT_TRUE(bob.pushes("messages.received").empty());
    EXPECT_TRUE(queried(bob, p2pOf("ov2", "ov1")).isEmpty());
    EXPECT_EQ(alice.call("messages.send", sendParams(p2pOf("ov1", "ov3"), QStringLiteral("在吗"))).code, 200);
    EXPECT_EQ(bob.call("messages.send", sendParams(p2pOf("ov2", "ov1"), QStringLiteral("在"))).code, 200);
}

} // namespace
} // namespace orvane::test
