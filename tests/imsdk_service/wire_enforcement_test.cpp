/*
 * Sends the service requests that are well formed but not permitted, and checks the refusal code
 * next to a permitted counterpart. Tests sign peers in, let one send a message, take the stored
 * message from the answer, rewrite it for another account's view and hand it back in a revoke,
 * modify or find request. Team roles are changed directly on the service between requests, so the
 * order of steps within a test matters. Memory wipes are sent through the notices service itself,
 * with a connected peer there to receive the pushes.
 */
#include "wire_fixture.h"

#include "imsdk/nim_codes.h"
#include "imsdk_service/service_accounts.h"
#include "imsdk_service/service_messages.h"
#include "imsdk_service/service_notices.h"
#include "imsdk_service/service_sessions.h"
#include "imsdk_service/service_teams.h"
#include "imsdk_wire/wire_codec.h"

namespace orvane::test {
namespace {

// The service refuses what a well-behaved client would never ask: these tests speak the
// protocol directly, as a modified client could.
class WireEnforcement : public WireTest
{
protected:
    // Returns the message as the service stored it, read back from the answer, so later requests
    // can refer to it. The checks are EXPECT because ASSERT cannot be used in a function that
    // returns a value; after a failed send the caller goes on with a default message.
    NimMessage send(WirePeer &peer, const QString &conversationId, const Json &message)
    {
        const auto sent = peer.call("messages.send", Json{{"conversationId", utf8(conversationId)}, {"message", message}});
        EXPECT_EQ(sent.code, 200);
        NimMessage stored;
        EXPECT_TRUE(fromWire(sent.data, stored));
        return stored;
    }
    // The message as the viewer's conversation holds it.
    static NimMessage seenBy(NimMessage message, const QString &viewer)
    {
        // A conversation id names its viewer first, so the same message has a different id for
        // each side. For a message from ov2 to ov3, viewer ov3 gets p2pOf("ov3", "ov2") and viewer
        // ov2 gets p2pOf("ov2", "ov3"). In a team, receiverId is the team's id. Without this step
        // a request about someone else's message would be refused for its conversation id before
        // the rule under test could matter.
        message.conversationId = message.conversationType == NimConversationType::P2p
                                     ? p2pOf(viewer, message.senderId == viewer ? message.receiverId : message.senderId)
                                     : teamOf(viewer, message.receiverId);
        return message;
    }
};

TEST_F(WireEnforcement, EveryConversationIdMustBeTheSessionsOwn)
{
    WirePeer &alice = signedIn("ov1");
    WirePeer &bob = signedIn("ov2");
    // The message really exists, so the refusals below cannot be explained by there being nothing
    // to find.
    const NimMessage theirs = seenBy(send(bob, p2pOf("ov2", "ov3"), textMessage("私")), "ov2");
    const Json foreign = utf8(p2pOf("ov2", "ov3"));
    NimMessageListOption option;
    option.conversationId = p2pOf("ov2", "ov3");
    NimClearHistoryOption clear;
    clear.conversationId = p2pOf("ov2", "ov3");
    // Each request is complete and names ov2's conversation with ov3, so the id's owner is what is
    // wrong with it. clearUnread puts one of alice's own ids first: a single foreign id in the
    // list is enough to refuse the call.
    const struct
    {
        const char *method;
        Json params;
    } cases[] = {
        {"conversations.get", {{"conversationId", foreign}}},
        {"conversations.create", {{"conversationId", foreign}}},
        {"conversations.delete", {{"conversationId", foreign}, {"clearMessage", true}}},
        {"conversations.stickTop", {{"conversationId", foreign}, {"stickTop", true}}},
        {"conversations.markRead", {{"conversationId", foreign}}},
        {"conversations.clearUnread", {{"conversationIds", Json::array({utf8(p2pOf("ov1", "ov2")), foreign})}}},
        {"messages.send", {{"conversationId", foreign}, {"message", textMessage("冒充")}}},
        {"messages.query", {{"option", toWire(option)}}},
        {"messages.find", {{"refer", toWire(theirs.refer())}}},
        {"messages.revoke", {{"message", toWire(theirs)}}},
        {"messages.delete", {{"message", toWire(theirs)}}},
        {"messages.modify", {{"message", toWire(theirs)}, {"params", {{"text", "改"}}}}},
        {"messages.clearHistory", {{"option", toWire(clear)}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.method);
        EXPECT_EQ(alice.call(c.method, c.params).code, nimcode::kForbidden);
    }
    // The refused calls must have left no trace. A send that got through would make two messages
    // here, a delete or clear none.
    EXPECT_EQ(bob.call("conversations.get", Json{{"conversationId", foreign}}).code, 200);
    EXPECT_EQ(bob.call("messages.query", Json{{"option", toWire(option)}}).data.size(), 1u);

    // Kicking: only clients of the same account.
    EXPECT_EQ(alice.call("login.kick", Json{{"clientId", utf8(bob.session->clientId())}}).code, nimcode::kForbidden);
    // A client id that does not exist gets the same code as one of another account, so the answer
    // does not tell the two apart.
    EXPECT_EQ(alice.call("login.kick", Json{{"clientId", "client-999"}}).code, nimcode::kForbidden);
    EXPECT_FALSE(bob.session->account().isEmpty());
}

// Compares two outsiders' positions in one account: ov3 was never in t2, and was in t1 until it
// was kicked. The first is refused outright, the second may still query but does not get what was
// said later.
TEST_F(WireEnforcement, TeamHistoryIsForMembersOnly)
{
    makeTeam();
    NimTeam closed;
    closed.teamId = QStringLiteral("t2");
    closed.ownerAccountId = QStringLiteral("ov1");
    service->teams().create(closed, {});
    WirePeer &owner = signedIn("ov1");
    // Has to come before the send below; otherwise the message would belong to the time when ov3
    // was still a member.
    service->teams().kickMembers("t1", "ov1", {"ov3"});
    const NimMessage sent = seenBy(send(owner, teamOf("ov1", "t1"), textMessage("内部")), "ov1");
    send(owner, teamOf("ov1", "t2"), textMessage("内部"));
    WirePeer &outsider = signedIn("ov3");
    NimMessageListOption option;
    option.conversationId = teamOf("ov3", "t2");
    EXPECT_EQ(outsider.call("messages.query", Json{{"option", toWire(option)}}).code, nimcode::kForbidden);
    // Kicked before it was said: the former member's history ends at the kick.
    option.conversationId = teamOf("ov3", "t1");
    const auto former = outsider.call("messages.query", Json{{"option", toWire(option)}});
    EXPECT_EQ(former.code, 200);
    // Searches the text of the whole answer and not the number of entries, since older history may
    // rightly be there. dump() leaves Chinese characters unescaped by default, so a plain search
    // finds them.
    EXPECT_EQ(former.data.dump().find("内部"), std::string::npos);
    // kNotFound and not kForbidden: the conversation id is ov3's own, but the message lies outside
    // the history it may see.
    EXPECT_EQ(outsider.call("messages.find", Json{{"refer", toWire(seenBy(sent, "ov3").refer())}}).code,
              nimcode::kNotFound);
    option.conversationId = teamOf("ov1", "t1");
    EXPECT_EQ(owner.call("messages.query", Json{{"option", toWire(option)}}).code, 200);
}

// ov2 sends the message in each case; the fields say where it goes, who recalls it and how much
// later.
struct RevokeCase
{
    const char *name;
    bool team;
    const char *revoker;
    // Applied to ov3 whoever the revoker is, so it matters in the cases where ov3 recalls.
    bool revokerIsManager;
    int waitSeconds;
    int expected;
};

TEST_F(WireEnforcement, RevokeBySenderWithinTheWindowOrByTeamStaff)
{
    makeTeam();
    // The sender's window includes its last second: 120 passes and 121 does not. Another person's
    // one-to-one message is refused even at 0 seconds, and it does not help ov1 there that it owns
    // the team. The code tells the reasons apart: too late, not one's own, or no rights in the
    // team.
    const RevokeCase cases[] = {
        {"own, within the window", false, "ov2", false, 120, 200},
        {"own, after the window", false, "ov2", false, 121, nimcode::kRevokeWindowPassed},
        {"another's one-to-one", false, "ov1", false, 0, nimcode::kRevokeNotOwnMessage},
        {"another's in a team, ordinary member", true, "ov3", false, 0, nimcode::kRevokeNoPermission},
        {"another's in a team, manager", true, "ov3", true, 60, 200},
        // Staff keep order in a team: another member's message goes at any age.
        {"another's in a team, manager, a week later", true, "ov3", true, 7 * 24 * 3600, 200},
        {"another's in a team, owner", true, "ov1", false, 0, 200},
    };
    WirePeer &sender = signedIn("ov2");
    for (const RevokeCase &c : cases) {
        SCOPED_TRACE(c.name);
        // Set on each pass, to false as well as true, so that ov3's role from one case does not
        // leak into the next.
        service->teams().setManager("t1", "ov1", "ov3", c.revokerIsManager);
        const QString revoker = QString::fromLatin1(c.revoker);
        // A new message for each case, because one that has been recalled cannot be recalled
        // again.
        const NimMessage sent = send(sender, c.team ? teamOf("ov2", "t1") : p2pOf("ov2", "ov1"), textMessage(c.name));
        time.advance(std::chrono::seconds(c.waitSeconds));
        // ov2 already has a connection, which is used again; other revokers are signed in as they
        // are needed.
        WirePeer &actor = revoker == QStringLiteral("ov2") ? sender : signedIn(revoker);
        EXPECT_EQ(actor.call("messages.revoke", Json{{"message", toWire(seenBy(sent, revoker))}}).code, c.expected);
    }
}

// Tries each role on the same stored messages: an ordinary member, the sender, a manager, and the
// owner outside the team. The owner's edit in the team comes last, so the checks after it can show
// that it alone took effect.
TEST_F(WireEnforcement, ModifyOnlyByTheTeamsOwner)
{
    makeTeam();
    WirePeer &member = signedIn("ov2");
    WirePeer &other = signedIn("ov3");
    WirePeer &owner = signedIn("ov1");
    const NimMessage sent = send(member, teamOf("ov2", "t1"), textMessage("原文"));
    const NimMessage direct = send(member, p2pOf("ov2", "ov3"), textMessage("私信"));
    const NimMessage ownDirect = send(owner, p2pOf("ov1", "ov2"), textMessage("群主私信"));
    // Hands the message back as given. The sender may pass it unchanged, as the stored copy
    // already has the sender's conversation id; others need seenBy() first.
    const auto modify = [](WirePeer &peer, const NimMessage &message, const char *text) {
        return peer.call("messages.modify", Json{{"message", toWire(message)}, {"params", {{"text", text}}}}).code;
    };
    EXPECT_EQ(modify(other, seenBy(sent, "ov3"), "篡改"), nimcode::kForbidden);
    EXPECT_EQ(modify(other, seenBy(direct, "ov3"), "篡改"), nimcode::kForbidden);
    // The sender itself, a manager, and the owner one to one: none of them edits.
    EXPECT_EQ(modify(member, sent, "改过"), nimcode::kForbidden);
    EXPECT_EQ(modify(member, direct, "改私信"), nimcode::kForbidden);
    // A manager may recall another member's message but not edit it, so this role has to be tried
    // separately.
    service->teams().setManager("t1", "ov1", "ov3", true);
    EXPECT_EQ(modify(other, seenBy(sent, "ov3"), "管理员改"), nimcode::kForbidden);
    EXPECT_EQ(modify(owner, ownDirect, "改自己的私信"), nimcode::kForbidden);
    EXPECT_EQ(modify(owner, seenBy(sent, "ov1"), "群主改"), 200);
    // Exactly one push: the edits refused above were not announced to the team.
    EXPECT_EQ(other.pushes("messages.modified").size(), 1u);
    // Read back by ov3 from its own view, which shows that the edit changed the message other
    // members see and not just the owner's copy.
    NimMessageRefer refer = seenBy(sent, "ov3").refer();
    EXPECT_EQ(jsonText(other.call("messages.find", Json{{"refer", toWire(refer)}}).data["text"]), QStringLiteral("群主改"));
}

// ov4 starts outside the team and its application is tried by ov2 first as an ordinary member,
// then as a manager. The later checks build on the outcome: ov4 is a member and ov2 a manager by
// then.
TEST_F(WireEnforcement, TeamRolesGuardMemberOperations)
{
    makeTeam();
    service->accounts().add("ov4", "tok-4");
    WirePeer &applicant = signedIn("ov4");
    ASSERT_EQ(applicant.call("teams.apply", Json{{"teamId", "t1"}, {"teamType", 1}}).code, 200);
    // value(0) gives a default action if the list is empty, so a lost application shows up as
    // wrong codes below instead of an out-of-range access.
    const NimTeamJoinAction action = service->teams().applications("t1").value(0);
    WirePeer &member = signedIn("ov2");
    WirePeer &owner = signedIn("ov1");
    EXPECT_EQ(member.call("teams.accept", Json{{"action", toWire(action)}}).code, nimcode::kForbidden);
    EXPECT_EQ(member.call("teams.reject", Json{{"action", toWire(action)}}).code, nimcode::kForbidden);
    // The action accepted next is the one just refused twice, so a refusal must leave the
    // application pending.
    service->teams().setManager("t1", "ov1", "ov2", true);
    EXPECT_EQ(member.call("teams.accept", Json{{"action", toWire(action)}}).code, 200);
    EXPECT_TRUE(service->teams().member("t1", "ov4").has_value());

    // updateSelf changes the caller's own record and no other.
    EXPECT_EQ(member.call("teams.updateSelf", Json{{"teamId", "t1"}, {"teamType", 1}, {"params", {{"teamNick", "二号"}}}})
                  .code,
              200);
    EXPECT_EQ(service->teams().member("t1", "ov2")->teamNick, QStringLiteral("二号"));
    // The owner's nickname is still unset, so the change did not spill over to another member.
    EXPECT_FALSE(service->teams().member("t1", "ov1")->teamNick.has_value());
    // ov4 belongs to t1 by now, so kNotFound comes from the team type: an id is looked up together
    // with its type, and t1 is of type 1.
    EXPECT_EQ(applicant.call("teams.updateSelf", Json{{"teamId", "t1"}, {"teamType", 2}, {"params", Json::object()}})
                  .code,
              nimcode::kNotFound);

    const Json transfer{{"teamId", "t1"}, {"teamType", 1}, {"accountId", "ov2"}, {"leave", false}};
    // ov2 is a manager at this point. That is enough to accept applicants but not to take over the
    // team.
    EXPECT_EQ(member.call("teams.transferOwner", Json{{"teamId", "t1"}, {"teamType", 1}, {"accountId", "ov2"}}).code,
              nimcode::kForbidden);
    EXPECT_EQ(owner.call("teams.transferOwner", transfer).code, 200);
    EXPECT_EQ(service->teams().team("t1")->ownerAccountId, QStringLiteral("ov2"));
}

// One message and whether it counts as a clear notice. A notice is refused from an ordinary
// member; the owner and the system account may send any of the cases.
struct ClearCase
{
    const char *name;
    NimMessageType type;
    const char *text;
    const char *extension; // empty: none
    bool isNotice;
};

TEST_F(WireEnforcement, TeamClearNoticesComeOnlyFromTheOwnerOrTheSystem)
{
    makeTeam();
    const char *sentence = "群主清空了本群聊天记录";
    // A tip counts with either the sentence or the mark, a text only with both. Spaces around the
    // sentence or the JSON make no difference. The mark has to be the number 1: the string "1"
    // does not count.
    const ClearCase cases[] = {
        {"tip with the sentence", NimMessageType::Tip, sentence, "", true},
        {"text with the sentence and the mark", NimMessageType::Text, " 群主清空了本群聊天记录 ", R"({"team_clear":1})", true},
        {"tip with the mark", NimMessageType::Tip, "随便", R"( {"team_clear": 1} )", true},
        {"text with the sentence only", NimMessageType::Text, sentence, "", false},
        {"text with a text mark", NimMessageType::Text, sentence, R"({"team_clear":"1"})", false},
        {"a plain tip", NimMessageType::Tip, "欢迎", R"({"other":1})", false},
        {"text with the mark only", NimMessageType::Text, "hi", R"({"team_clear":1})", false},
    };
    // The system account is also added to the team, so it posts in t1 through a conversation of
    // its own like the others.
    service->accounts().add("sys", "tok-sys");
    service->accounts().setSystem("sys", true);
    service->teams().addMembers("t1", "ov1", {"sys"});
    WirePeer &member = signedIn("ov2");
    WirePeer &owner = signedIn("ov1");
    WirePeer &system = greeted();
    ASSERT_EQ(system.call("login", loginParams("sys", "tok-sys")).code, 200);
    for (const ClearCase &c : cases) {
        SCOPED_TRACE(c.name);
        NimMessage message;
        message.messageType = c.type;
        message.text = QString::fromUtf8(c.text);
        // Without an extension the field keeps its default instead of being set to an empty
        // string.
        if (*c.extension)
            message.serverExtension = QString::fromUtf8(c.extension);
        const auto byMember = member.call("messages.send", Json{{"conversationId", utf8(teamOf("ov2", "t1"))},
                                                                {"message", toWire(message)}});
        // The same message then goes out from the owner and from the system account and must pass,
        // so a refusal here depends on who sends it.
        EXPECT_EQ(byMember.code, c.isNotice ? nimcode::kForbidden : 200);
        EXPECT_EQ(owner.call("messages.send", Json{{"conversationId", utf8(teamOf("ov1", "t1"))},
                                                   {"message", toWire(message)}})
                      .code,
                  200);
        EXPECT_EQ(system.call("messages.send", Json{{"conversationId", utf8(teamOf("sys", "t1"))},
                                                    {"message", toWire(message)}})
                      .code,
                  200);
    }
    // Nor may an edit turn a member's message into one.
    const NimMessage sent = send(member, teamOf("ov2", "t1"), textMessage(QString::fromUtf8(sentence)));
    // The stored text already holds the sentence, and the edit would add the mark that makes a
    // text a notice. A member's edit is refused in any case, as only the team's owner may modify.
    EXPECT_EQ(member.call("messages.modify", Json{{"message", toWire(sent)},
                                                 {"params", {{"serverExtension", R"({"team_clear":1})"}}}})
                  .code,
              nimcode::kForbidden);
    // In a one-to-one conversation the notice means nothing and passes.
    NimMessage tip;
    // This very tip was refused from ov2 in the team above, so the kind of conversation is what
    // makes the difference.
    tip.messageType = NimMessageType::Tip;
    tip.text = QString::fromUtf8(sentence);
    EXPECT_EQ(member.call("messages.send", Json{{"conversationId", utf8(p2pOf("ov2", "ov1"))}, {"message", toWire(tip)}})
                  .code,
              200);
}

// The conversation is the sender's own and it belongs to the team, so the refusal comes from the
// message type.
TEST_F(WireEnforcement, ClientsCannotForgeNotificationMessages)
{
    makeTeam();
    WirePeer &member = signedIn("ov2");
    NimMessage forged;
    forged.messageType = NimMessageType::Notification;
    EXPECT_EQ(member.call("messages.send", Json{{"conversationId", utf8(teamOf("ov2", "t1"))}, {"message", toWire(forged)}})
                  .code,
              nimcode::kForbidden);
}

// Goes through both ways of sending, to one account and to a whole team, as the rule has to hold
// for each. ov3 is the only account connected, so its pushes show what was delivered.
TEST_F(WireEnforcement, MemoryWipesComeOnlyFromTheOwnerAManagerOrTheSystem)
{
    makeTeam();
    service->accounts().add("sys", "tok-sys");
    service->accounts().setSystem("sys", true);
    WirePeer &member = signedIn("ov3");
    // The spaces around t1 are deliberate: the id has to be trimmed before the team is looked up,
    // or the owner's wipe would be refused too.
    const QString wipe = QStringLiteral(R"({"kind":"memory_wipe","team_id":" t1 "})");
    ServiceNotices &notices = service->notices();

    EXPECT_EQ(notices.sendCustom("ov2", "ov3", wipe).code, nimcode::kForbidden);
    EXPECT_EQ(notices.sendCustomToTeam("ov2", "t1", wipe).code, nimcode::kForbidden);
    EXPECT_TRUE(member.pushes("notices.custom").empty());

    const auto byOwner = notices.sendCustomToTeam("ov1", "t1", wipe);
    ASSERT_TRUE(byOwner.ok());
    // The team has other members, but ov3 is the one with a connection, hence 1.
    EXPECT_EQ(*byOwner.data, 1);
    EXPECT_TRUE(notices.sendCustom("sys", "ov3", wipe).ok());
    // One from the owner by way of the team and one from the system account directly; the two
    // refused ones added nothing.
    EXPECT_EQ(member.pushes("notices.custom").size(), 2u);

    // Anything that is not a wipe passes as before.
    EXPECT_TRUE(notices.sendCustom("ov2", "ov3", QStringLiteral(R"({"kind":"memory_wipe","team_id":"  "})")).ok());
    EXPECT_TRUE(notices.sendCustom("ov2", "ov3", QStringLiteral(R"({"kind":"notice","team_id":"t1"})")).ok());
    // A team_id of blanks names no team, so that notice above was not a wipe. An unknown id does
    // make one, and since nobody is staff of such a team, it is refused.
    EXPECT_EQ(notices.sendCustom("ov2", "ov3", QStringLiteral(R"({"kind":"memory_wipe","team_id":"t-none"})")).code,
              nimcode::kForbidden);

    // A manager wipes as the owner does, for its own team only.
    service->teams().setManager("t1", "ov1", "ov2", true);
    // Counted afresh, since ordinary notices have been sent to ov3 since the last count.
    const size_t before = member.pushes("notices.custom").size();
    const auto byManager = notices.sendCustomToTeam("ov2", "t1", wipe);
    ASSERT_TRUE(byManager.ok());
    EXPECT_EQ(*byManager.data, 1);
    EXPECT_EQ(member.pushes("notices.custom").size(), before + 1);
    EXPECT_EQ(notices.sendCustom("ov2", "ov3", QStringLiteral(R"({"kind":"memory_wipe","team_id":"t-none"})")).code,
              nimcode::kForbidden);
    // Comes last because it removes the team the steps above rely on. ov2 was its manager until
    // now, and that right ends with the team.
    service->teams().dismiss("t1", "ov1");
    EXPECT_EQ(notices.sendCustomToTeam("ov2", "t1", wipe).code, nimcode::kForbidden) << "a dismissed team has no staff";
}

} // namespace
} // namespace orvane::test
