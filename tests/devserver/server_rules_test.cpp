/*
 * Drives the product's HTTP routes and the IM methods of one running server and compares what they
 * answer. The fixture signs in four accounts and makes a team of the owner and Carol, with Amy and
 * the stranger left outside. Replies from both sides are brought into one shape, so a test can
 * hold them against the same status and text. IM connections are opened when an account first
 * needs one and closed before the server goes down. Some tests also reach into the server
 * directly, to set up a state or to read what was stored.
 */
#include "dev_fixture.h"
#include "dev_im_peer.h"

#include "core/base/json_in.h"
#include "imsdk/nim_conversation.h"
#include "imsdk/nim_message.h"
#include "imsdk/nim_team.h"
#include "imsdk_service/im_service_side.h"
#include "imsdk_service/service_messages.h"
#include "imsdk_service/service_teams.h"
#include "imsdk_wire/wire_codec.h"
#include "run_task.h"

#include <QUrl>
#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace orvane::test {
namespace {

// One rule, two doors: each rule of the server is driven through the product route and the IM
// method that have the same effect, and both must give the same answer.
class ServerRulesTest : public DevServerTest
{
protected:
    // Both kinds of reply end up here, which lets one loop check product and IM answers alike. The
    // numbers agree for many rules (403 on both) but not for text limits, where the product says
    // 400 and IM says 414.
    struct Answer
    {
        int status = 0; // HTTP status, or the IM answer code
        QString text;   // the product's "msg", or the IM "desc"
        Json data;
    };

    void SetUp() override
    {
        DevServerTest::SetUp();
        owner = signedInAccount(QStringLiteral("owner@rules.test"));
        carol = signedInAccount(QStringLiteral("carol@rules.test"));
        stranger = signedInAccount(QStringLiteral("stranger@rules.test"));
        amy = signedInAccount(QStringLiteral("amy@rules.test"));
        // The friendship has to come before the team, because a team can be made only with
        // friends. Carol is then its one member besides the owner, so tests may count on a member
        // count of 2.
        befriend(owner, carol);
        team = qs(api("POST", QStringLiteral("/api/v1/teams"),
                      Json{{"name", "规则"}, {"member_accids", Json::array({utf8(carol.accid)})}}, owner)
                      .data.value("team_id", std::string()));
        ASSERT_FALSE(team.isEmpty());
    }

    void TearDown() override
    {
        peers.clear(); // the connections go before the server they speak to
        DevServerTest::TearDown();
    }

    // A null body sends no bytes and no content type, as the GET calls here do. A route that wants
    // an empty JSON object needs Json::object() instead, which goes out as "{}".
    Answer api(const QByteArray &method, const QString &path, const Json &body, const SessionInfo &who)
    {
        const RawReply reply = raw(method, path, body.is_null() ? QByteArray() : QByteArray::fromStdString(body.dump()),
                                   body.is_null() ? QByteArray() : QByteArray("application/json"), who.token);
        // A reply without "msg" or "data" gives an empty text or a null value instead of failing
        // here, so the status can still be checked.
        return Answer{reply.status, qs(reply.body.value("msg", std::string())),
                      reply.body.contains("data") ? reply.body["data"] : Json()};
    }

    // Connects and logs in on the first call for an account, then hands back the same peer.
    // Because the map owns the peers through pointers, a returned reference stays good while
    // others are added, until TearDown clears the map.
    DevImPeer &peerOf(const SessionInfo &who)
    {
        auto &peer = peers[who.accid];
        if (!peer) {
            peer = std::make_unique<DevImPeer>(*server, runTask(client->fetchNimToken(who.token, false)));
            // An EXPECT, since ASSERT returns without a value and cannot be used in a function
            // that returns a reference.
            EXPECT_TRUE(peer->loggedIn);
        }
        return *peer;
    }

    Answer im(const SessionInfo &who, const QString &method, const Json &params)
    {
        const Json answer = peerOf(who).call(method, params);
        return Answer{answer.value("code", 0), qs(answer.value("desc", std::string())),
                      answer.contains("data") ? answer["data"] : Json()};
    }

    // Builds the message without a client id, which imSend adds. The server extension is set only
    // when one is given, so a plain text carries none.
    static Json textMessage(const QString &text, const QString &serverExtension = {})
    {
        NimMessage message;
        message.messageType = NimMessageType::Text;
        message.text = text;
        if (!serverExtension.isEmpty())
            message.serverExtension = serverExtension;
        return toWire(message);
    }

    // The id is built from the sender's side: p2p(stranger, amy) and p2p(amy, stranger) name the
    // two accounts in opposite order.
    QString p2p(const SessionInfo &from, const SessionInfo &to) const
    {
        return joinNimConversationId(from.accid, NimConversationType::P2p, to.accid);
    }
    QString teamConversation(const SessionInfo &who) const
    {
        return joinNimConversationId(who.accid, NimConversationType::Team, team);
    }
    // The account's product id of the team conversation.
    qint64 teamRow(const SessionInfo &who)
    {
        // The row belongs to the account that asks, so Carol's and the owner's must be fetched
        // apart. It is 0 when the reply carries no id.
        return api("GET", QStringLiteral("/api/v1/teams/") + team, Json(), who).data.value("conversation_id", qint64(0));
    }

    // Adds what the route needs to a partial body: a fresh client id, and the kind "text" unless
    // the caller names another, as the card tests do.
    Answer productSend(const SessionInfo &who, qint64 row, const Json &body)
    {
        Json full = body;
        full["client_msg_id"] = utf8(QStringLiteral("p-%1").arg(++sent_));
        if (!full.contains("kind"))
            full["kind"] = "text";
        return api("POST", QStringLiteral("/api/v1/conversations/%1/messages").arg(row), full, who);
    }
    Answer imSend(const SessionInfo &who, const QString &conversation, const Json &message)
    {
        // The caller's message is copied before the id goes in, so one message can be sent again
        // under a new id.
        Json withId = message;
        withId["messageClientId"] = utf8(QStringLiteral("i-%1").arg(++sent_));
        return im(who, QStringLiteral("messages.send"), Json{{"conversationId", utf8(conversation)}, {"message", withId}});
    }

    QString teamPath(const QString &rest = {}) const { return QStringLiteral("/api/v1/teams/") + team + rest; }

    SessionInfo owner, carol, stranger, amy;
    QString team;
    std::map<QString, std::unique_ptr<DevImPeer>> peers;

private:
    // One counter serves both doors: a product send as "p-1" is followed by an IM send as "i-2".
    // No two sends of a test share a client id, even when their texts are equal.
    int sent_ = 0;
};

// Compared with the answers of both doors, so a change of wording on one of them alone fails the
// test.
const QString kNotFriends = QStringLiteral("请先添加对方为好友");

TEST_F(ServerRulesTest, OnlyFriendsOpenAndWriteOneToOneOnEitherDoor)
{
    // Amy is connected before the first attempt, so that a push caused by a refused request would
    // reach her. Connecting later would make the empty checks below prove nothing.
    DevImPeer &atAmy = peerOf(amy);
    // Runs the same three attempts at each stage of the friendship: open on the product, create
    // over IM, send over IM. With 403 expected all three must be refused with the same words; with
    // 200 the product's conversation must also take a message.
    const auto strangerTries = [&](const char *stage, int expected) {
        SCOPED_TRACE(stage);
        const Answer opened = api("POST", QStringLiteral("/api/v1/conversations"),
                                  Json{{"peer_accid", utf8(amy.accid)}}, stranger);
        const Answer created = im(stranger, QStringLiteral("conversations.create"),
                                  Json{{"conversationId", utf8(p2p(stranger, amy))}});
        const Answer sent = imSend(stranger, p2p(stranger, amy), textMessage(QStringLiteral("你好")));
        EXPECT_EQ(sent.status, expected == 200 ? 200 : 403) << qPrintable(sent.text);
        if (expected == 200) {
            // The conversation exists by now on one door or the other: both answer it.
            EXPECT_TRUE(created.status == 200 || created.status == 417) << created.status;
            EXPECT_EQ(opened.status, 200) << qPrintable(opened.text);
            EXPECT_EQ(productSend(stranger, opened.data.value("id", qint64(0)), Json{{"text", "在吗"}}).status, 200);
        } else {
            for (const Answer &answer : {opened, created, sent}) {
                EXPECT_EQ(answer.status, 403);
                EXPECT_EQ(answer.text, kNotFriends);
            }
        }
    };
    strangerTries("strangers", 403);
    EXPECT_TRUE(atAmy.pushes(QStringLiteral("messages.received")).empty());
    EXPECT_TRUE(atAmy.pushes(QStringLiteral("conversations.created")).empty());

    befriend(stranger, amy);
    strangerTries("friends", 200);
    EXPECT_FALSE(atAmy.pushes(QStringLiteral("messages.received")).empty());

    // Amy ends the friendship: both doors refuse again, also in the conversation that exists.
    ASSERT_EQ(api("DELETE", QStringLiteral("/api/v1/friends/") + stranger.accid, Json(), amy).status, 200);
    strangerTries("former friends", 403);
    // Opening is refused by now, so the row is read from the stranger's list, where the old
    // conversation still stands.
    const qint64 row =
        api("GET", QStringLiteral("/api/v1/conversations"), Json(), stranger).data["items"][0].value("id", qint64(0));
    const Answer again = productSend(stranger, row, Json{{"text", "还在吗"}});
    EXPECT_EQ(again.status, 403);
    EXPECT_EQ(again.text, kNotFriends);
    // What was said stays readable.
    EXPECT_EQ(api("GET", QStringLiteral("/api/v1/conversations/%1/messages").arg(row), Json(), stranger).status, 200);
    EXPECT_EQ(im(stranger, QStringLiteral("messages.query"),
                 Json{{"option", Json{{"conversationId", utf8(p2p(stranger, amy))}, {"limit", 10}}}})
                  .status,
              200);
}

TEST_F(ServerRulesTest, TheSystemAccountWritesToAnyone)
{
    // The official account is nobody's friend and reaches everyone.
    const QString official = QStringLiteral("orvane-official");
    NimMessage message;
    message.messageType = NimMessageType::Text;
    message.text = QStringLiteral("欢迎");
    // Goes straight to the server's message service, with no session or connection for the sender.
    // No friendship is made in this test, so success rests on who the sender is.
    EXPECT_TRUE(server->im()
                    .messages()
                    .send(official, QString(), joinNimConversationId(official, NimConversationType::P2p, amy.accid),
                          message)
                    .ok());
}

TEST_F(ServerRulesTest, TeamsTakeOnlyFriendsWhoHaveNotBlockedTheInviter)
{
    const SessionInfo kate = signedInAccount(QStringLiteral("kate@rules.test"));
    const SessionInfo xavier = signedInAccount(QStringLiteral("xavier@rules.test"));
    const SessionInfo fred = signedInAccount(QStringLiteral("fred@rules.test"));
    // Kate and Fred are both Carol's friends, and Kate then blocks her. This sets the block apart
    // from the missing friendship, which is Xavier's case.
    befriendAll(carol, {kate, fred});
    ASSERT_EQ(api("POST", QStringLiteral("/api/v1/blocks"), Json{{"accid", utf8(carol.accid)}}, kate).status, 200);

    // Carol, an ordinary member (invite mode 1), invites a friend who blocked her, a stranger and a
    // friend: only the last joins.
    const Answer invited =
        api("POST", teamPath(QStringLiteral("/members")),
            Json{{"accids", Json::array({utf8(kate.accid), utf8(xavier.accid), utf8(fred.accid)})}}, carol);
    ASSERT_EQ(invited.status, 200) << qPrintable(invited.text);
    // An invitation may succeed in part: the reply is 200 and sorts the three names into added and
    // skipped, both in the order they were asked for.
    EXPECT_EQ(invited.data["added"], Json::array({utf8(fred.accid)}));
    EXPECT_EQ(invited.data["skipped"], Json::array({utf8(kate.accid), utf8(xavier.accid)}));
    EXPECT_FALSE(server->im().teams().member(team, kate.accid));
    EXPECT_FALSE(server->im().teams().member(team, xavier.accid));

    // A team made with anyone but friends who have not blocked its maker is not made at all.
    for (const SessionInfo &other : {xavier, kate}) {
        const Answer created =
            api("POST", QStringLiteral("/api/v1/teams"),
                Json{{"name", "新群"}, {"member_accids", Json::array({utf8(fred.accid), utf8(other.accid)})}}, carol);
        EXPECT_EQ(created.status, 403) << other.accid.toStdString();
        EXPECT_EQ(created.text, QStringLiteral("只能邀请好友入群"));
    }
    // The one team is the fixture's, which Fred joined by the invitation above. A team left behind
    // by a refused creation would raise this to 2.
    EXPECT_EQ(server->im().teams().joinedTeams(fred.accid).size(), 1);
}

TEST_F(ServerRulesTest, EveryRoadIntoAFullTeamHoldsTheMemberLimit)
{
    const SessionInfo friendOfOwner = signedInAccount(QStringLiteral("friend@rules.test"));
    befriend(owner, friendOfOwner);
    // The team is full: its limit is where its count is (as a level's 200 of 200).
    server->im().teams().setMemberLimit(team, 2);
    ASSERT_EQ(server->im().teams().team(team)->memberCount, 2);
    const QString full = QStringLiteral("群成员已达上限");

    // An application, decided on either door.
    ASSERT_EQ(im(amy, QStringLiteral("teams.apply"), Json{{"teamId", utf8(team)}, {"teamType", 1}}).status, 200);
    const Answer applied = api("POST", teamPath(QStringLiteral("/join-applications")), Json{{"message", "我来了"}}, amy);
    ASSERT_EQ(applied.status, 200);
    NimTeamJoinAction action;
    action.teamId = team;
    action.fromAccountId = amy.accid;
    const Answer accepted = im(owner, QStringLiteral("teams.accept"), Json{{"action", toWire(action)}});
    EXPECT_EQ(accepted.status, 403);
    EXPECT_EQ(accepted.text, full);
    const QList<NimTeamJoinAction> waiting = server->im().teams().applications(team);
    ASSERT_FALSE(waiting.isEmpty());
    // A refused acceptance must not use up the application, or it could not be accepted once there
    // is room.
    EXPECT_EQ(waiting.last().actionStatus, NimTeamJoinActionStatus::Initial) << "the application keeps waiting";
    const Answer decided = api("POST",
                               teamPath(QStringLiteral("/join-applications/%1/decision")
                                            .arg(applied.data.value("id", qint64(0)))),
                               Json{{"action", "accept"}}, owner);
    EXPECT_EQ(decided.status, 403);
    EXPECT_EQ(decided.text, full);
    const Json listed = api("GET", teamPath(QStringLiteral("/join-applications")), Json(), owner).data["items"];
    // The product's own record must still wait too, after both failed decisions.
    EXPECT_EQ(listed[0].value("status", std::string()), "pending");

    // An invitation.
    const Answer invited =
        api("POST", teamPath(QStringLiteral("/members")), Json{{"accids", Json::array({utf8(friendOfOwner.accid)})}}, owner);
    EXPECT_EQ(invited.status, 403);
    EXPECT_EQ(invited.text, full);

    // A free join, on either door.
    NimTeam info = *server->im().teams().team(team);
    info.joinMode = NimTeamJoinMode::Free;
    server->im().teams().updateInfo(team, owner.accid, info);
    // With the free mode set, applying is itself a join, so the limit has to hold here without any
    // decision by the owner.
    const Answer freeProduct = api("POST", teamPath(QStringLiteral("/join-applications")), Json{{"message", ""}}, stranger);
    EXPECT_EQ(freeProduct.status, 403);
    EXPECT_EQ(freeProduct.text, full);
    const Answer freeIm = im(stranger, QStringLiteral("teams.apply"), Json{{"teamId", utf8(team)}, {"teamType", 1}});
    EXPECT_EQ(freeIm.status, 403);
    EXPECT_EQ(freeIm.text, full);
    // Five ways in were refused: two decisions, one invitation and two free joins. The count must
    // still be 2.
    EXPECT_EQ(server->im().teams().team(team)->memberCount, 2);
}

TEST_F(ServerRulesTest, EveryJoinSettlesTheApplication)
{
    befriend(owner, amy);
    const Answer applied = api("POST", teamPath(QStringLiteral("/join-applications")), Json{{"message", "申请加入"}}, amy);
    ASSERT_EQ(applied.status, 200);
    // The owner invites Amy while her application is still open. Joining by this road must close
    // the application, although nobody decided it.
    ASSERT_EQ(api("POST", teamPath(QStringLiteral("/members")), Json{{"accids", Json::array({utf8(amy.accid)})}}, owner)
                  .status,
              200);
    const Json listed = api("GET", teamPath(QStringLiteral("/join-applications")), Json(), owner).data["items"];
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].value("status", std::string()), "accepted");
    // Both decisions are tried, since a settled application must refuse a second acceptance as
    // well as a late rejection.
    for (const char *decision : {"reject", "accept"}) {
        const Answer late = api("POST",
                                teamPath(QStringLiteral("/join-applications/%1/decision")
                                             .arg(applied.data.value("id", qint64(0)))),
                                Json{{"action", decision}}, owner);
        EXPECT_EQ(late.status, 409) << decision;
        EXPECT_EQ(late.text, QStringLiteral("该申请已处理"));
    }

    // An IM acceptance settles the product's application as well.
    ASSERT_EQ(api("POST", teamPath(QStringLiteral("/join-applications")), Json{{"message", ""}}, stranger).status, 200);
    NimTeamJoinAction action;
    action.teamId = team;
    action.fromAccountId = stranger.accid;
    ASSERT_EQ(im(stranger, QStringLiteral("teams.apply"), Json{{"teamId", utf8(team)}, {"teamType", 1}}).status, 200);
    ASSERT_EQ(im(owner, QStringLiteral("teams.accept"), Json{{"action", toWire(action)}}).status, 200);
    const Json after = api("GET", teamPath(QStringLiteral("/join-applications")), Json(), owner).data["items"];
    // The list now holds Amy's application and the stranger's, and both must read "accepted".
    for (const Json &item : after)
        EXPECT_EQ(item.value("status", std::string()), "accepted") << item.dump();
}

TEST_F(ServerRulesTest, ALockedTeamIsReadAndLeftButNeitherSpokenInNorChanged)
{
    // The steps up to the lock prepare requests that would otherwise pass: a row to write to, a
    // message to edit or revoke, a waiting application, and a friend to invite. A 403 later can
    // then be put down to the lock.
    const qint64 carolsRow = teamRow(carol);
    const Answer before = imSend(owner, teamConversation(owner), textMessage(QStringLiteral("锁前")));
    ASSERT_EQ(before.status, 200);
    ASSERT_EQ(im(stranger, QStringLiteral("teams.apply"), Json{{"teamId", utf8(team)}, {"teamType", 1}}).status, 200);
    befriend(owner, amy);
    // Takes two texts because a locked team answers with one wording when someone speaks and
    // another when something is changed. Editing and revoking a message count as speaking.
    const auto lockedTexts = [&](const char *stage, const QString &speaking, const QString &changing) {
        SCOPED_TRACE(stage);
        const Answer sends[] = {productSend(carol, carolsRow, Json{{"text", "在吗"}}),
                                imSend(carol, teamConversation(carol), textMessage(QStringLiteral("在吗"))),
                                im(owner, QStringLiteral("messages.modify"),
                                   Json{{"message", before.data}, {"params", Json{{"text", "改"}}}}),
                                im(owner, QStringLiteral("messages.revoke"), Json{{"message", before.data}})};
        for (const Answer &answer : sends) {
            EXPECT_EQ(answer.status, 403);
            EXPECT_EQ(answer.text, speaking);
        }
        NimTeamJoinAction action;
        action.teamId = team;
        action.fromAccountId = stranger.accid;
        // All of these run while the array is being filled, from top to bottom, and the loop below
        // only compares their answers. A member's own nickname is among the refused changes too.
        const Answer changes[] = {
            api("PATCH", teamPath(), Json{{"name", "改名"}}, owner),
            api("PATCH", teamPath(QStringLiteral("/chat-banned")), Json{{"mode", 1}}, owner),
            api("PATCH", teamPath(QStringLiteral("/speak-window")), Json{{"windows", Json::array()}}, owner),
            api("POST", teamPath(QStringLiteral("/members")), Json{{"accids", Json::array({utf8(amy.accid)})}}, owner),
            im(owner, QStringLiteral("teams.accept"), Json{{"action", toWire(action)}}),
            im(carol, QStringLiteral("teams.updateSelf"),
               Json{{"teamId", utf8(team)}, {"teamType", 1}, {"params", Json{{"teamNick", "小卡"}}}}),
        };
        for (const Answer &answer : changes) {
            EXPECT_EQ(answer.status, 403);
            EXPECT_EQ(answer.text, changing);
        }
        // Reading must work on both doors during the lock, so members keep access to what was
        // said.
        EXPECT_EQ(api("GET", teamPath(QStringLiteral("/history")), Json(), carol).status, 200);
        EXPECT_EQ(im(carol, QStringLiteral("messages.query"),
                     Json{{"option", Json{{"conversationId", utf8(teamConversation(carol))}, {"limit", 10}}}})
                      .status,
                  200);
    };

    EXPECT_TRUE(server->admin(QStringLiteral("teamlock %1 ban").arg(team)).contains(QStringLiteral("banned")));
    lockedTexts("banned", QStringLiteral("该群已被管理员封禁，成员无法发言"), QStringLiteral("该群已被管理员封禁，无法修改"));
    EXPECT_TRUE(server->admin(QStringLiteral("teamlock %1 lift").arg(team)).contains(QStringLiteral("lifted")));
    // The row fetched before the ban is used again here, which shows that lifting the ban brings
    // back the same conversation.
    EXPECT_EQ(productSend(carol, carolsRow, Json{{"text", "解封了"}}).status, 200);
    EXPECT_EQ(imSend(carol, teamConversation(carol), textMessage(QStringLiteral("解封了"))).status, 200);

    EXPECT_TRUE(server->admin(QStringLiteral("teamlock %1 freeze 30").arg(team)).contains(QStringLiteral("frozen")));
    lockedTexts("frozen", QStringLiteral("该群已被冻结，成员暂时无法发言"), QStringLiteral("该群已被冻结，暂时无法修改"));
    // A freeze ends by itself.
    time.advance(std::chrono::minutes(31));
    EXPECT_EQ(imSend(carol, teamConversation(carol), textMessage(QStringLiteral("解冻了"))).status, 200);
    EXPECT_EQ(api("PATCH", teamPath(), Json{{"name", "改名"}}, owner).status, 200);

    // Leaving stays open while a team is locked.
    EXPECT_TRUE(server->admin(QStringLiteral("teamlock %1 ban").arg(team)).contains(QStringLiteral("banned")));
    EXPECT_EQ(api("POST", teamPath(QStringLiteral("/leave")), Json::object(), carol).status, 200);
    // An unknown team must be reported to whoever types the command, not passed over as if it had
    // been locked.
    EXPECT_TRUE(server->admin(QStringLiteral("teamlock nosuchteam ban")).contains(QStringLiteral("no such team")));
}

TEST_F(ServerRulesTest, OneTableOfTextLimitsOnBothDoors)
{
    // The joiner U+200D belongs to the same Unicode class of format characters as the refused
    // U+202E and U+2067. A rule that refused the whole class would break this emoji.
    const QString joined = QString::fromUtf8("👩‍👩‍👧‍👦"); // an emoji made with zero-width joiners
    struct Case
    {
        const char *name;
        QString text;
        bool fits;
    };
    // A team nickname: product 400, IM 414, the same words.
    const Case nicknames[] = {
        {"30 characters", QString(30, QLatin1Char('n')), true},
        {"31 characters", QString(31, QLatin1Char('n')), false},
        {"30 CJK characters", QString(30, QChar(0x540D)), true},
        {"right-to-left override", QStringLiteral("abc") + QChar(0x202E) + QStringLiteral("def"), false},
        {"isolate", QChar(0x2067) + QStringLiteral("abc"), false},
        {"control character", QStringLiteral("a\tb"), false},
        {"emoji with joiners", joined, true},
    };
    for (const Case &c : nicknames) {
        SCOPED_TRACE(c.name);
        const Answer product = api("PATCH", teamPath(QStringLiteral("/members/") + carol.accid + QStringLiteral("/nick")),
                                   Json{{"team_nick", utf8(c.text)}}, carol);
        const Answer viaIm = im(carol, QStringLiteral("teams.updateSelf"),
                                Json{{"teamId", utf8(team)}, {"teamType", 1}, {"params", Json{{"teamNick", utf8(c.text)}}}});
        EXPECT_EQ(product.status, c.fits ? 200 : 400) << qPrintable(product.text);
        EXPECT_EQ(viaIm.status, c.fits ? 200 : 414) << qPrintable(viaIm.text);
        // The codes differ between the doors but the wording may not, so the texts are compared
        // with each other and no wording is fixed here.
        if (!c.fits)
            EXPECT_EQ(viaIm.text, product.text);
    }
    const auto member = server->im().teams().member(team, carol.accid);
    ASSERT_TRUE(member && member->teamNick);
    // The emoji is the last row of the table and it fits, so it must be what is stored, with its
    // joiners intact.
    EXPECT_EQ(*member->teamNick, joined);

    // Notes: an application, its rejection, a friend request.
    const QString note200(200, QChar(0x7533));
    const QString note201(201, QChar(0x7533));
    // The note that fits goes first and leaves Amy's application waiting, which the rejection in
    // the second round then refers to.
    for (const Case &c : {Case{"200", note200, true}, Case{"201", note201, false}}) {
        SCOPED_TRACE(c.name);
        const Answer product =
            api("POST", teamPath(QStringLiteral("/join-applications")), Json{{"message", utf8(c.text)}}, amy);
        const Answer viaIm = im(amy, QStringLiteral("teams.apply"),
                                Json{{"teamId", utf8(team)}, {"teamType", 1}, {"postscript", utf8(c.text)}});
        EXPECT_EQ(product.status, c.fits ? 200 : 400);
        EXPECT_EQ(viaIm.status, c.fits ? 200 : 414);
        if (!c.fits)
            EXPECT_EQ(viaIm.text, product.text);
        const Answer request = api("POST", QStringLiteral("/api/v1/friends/requests"),
                                   Json{{"to_accid", utf8(stranger.accid)}, {"message", utf8(c.text)}}, amy);
        EXPECT_EQ(request.status, c.fits ? 200 : 400);
        NimTeamJoinAction action;
        action.teamId = team;
        action.fromAccountId = amy.accid;
        // Only the overlong rejection is sent. One that fits would settle the application that the
        // second round relies on.
        if (!c.fits) {
            const Answer rejected =
                im(owner, QStringLiteral("teams.reject"), Json{{"action", toWire(action)}, {"postscript", utf8(c.text)}});
            EXPECT_EQ(rejected.status, 414);
        }
    }

    // A message's text and an edit: 5,000 UTF-16 units fit, one more does not.
    const qint64 carolsRow = teamRow(carol);
    // Each emoji is a surrogate pair, so 2,500 of them make 5,000 UTF-16 units. Counted as whole
    // characters they would be far below the limit, and the extra "x" would still fit.
    const QString fits = QStringLiteral("😀").repeated(2500);
    const QString over = fits + QLatin1Char('x');
    ASSERT_EQ(fits.size(), 5000);
    const Answer productFits = productSend(carol, carolsRow, Json{{"text", utf8(fits)}});
    const Answer productOver = productSend(carol, carolsRow, Json{{"text", utf8(over)}});
    const Answer imFits = imSend(carol, teamConversation(carol), textMessage(fits));
    const Answer imOver = imSend(carol, teamConversation(carol), textMessage(over));
    EXPECT_EQ(productFits.status, 200);
    EXPECT_EQ(productOver.status, 400);
    EXPECT_EQ(imFits.status, 200);
    EXPECT_EQ(imOver.status, 414);
    EXPECT_EQ(imOver.text, productOver.text);
    // Starts from the message as the server returned it, so the edit carries the server's own ids.
    // The author is Carol and the editor is the team's owner.
    Json message = imFits.data;
    message["conversationId"] = utf8(teamConversation(owner)); // the owner edits in the owner's own conversation
    // The overlong edit comes first and must leave the message open to the one that fits.
    EXPECT_EQ(im(owner, QStringLiteral("messages.modify"), Json{{"message", message}, {"params", Json{{"text", utf8(over)}}}})
                  .status,
              414);
    EXPECT_EQ(im(owner, QStringLiteral("messages.modify"), Json{{"message", message}, {"params", Json{{"text", utf8(fits)}}}})
                  .status,
              200);
    const QString serverId = qs(message.value("messageServerId", std::string()));
    // The audit of an owner's edit takes the new text as well, so it has to keep the same limit:
    // 5,000 units pass and 5,001 do not.
    const auto audit = [&](const QString &text) {
        return api("POST", teamPath(QStringLiteral("/owner-edit-audit")),
                   Json{{"target_accid", utf8(carol.accid)}, {"message_server_id", utf8(serverId)}, {"text", utf8(text)}},
                   owner)
            .status;
    };
    EXPECT_EQ(audit(over), 400);
    EXPECT_EQ(audit(fits), 200);
}

TEST_F(ServerRulesTest, AMembersTeamCardIsRefusedWhileSharingIsOff)
{
    ASSERT_EQ(api("PATCH", teamPath(), Json{{"share_mode", 0}}, owner).status, 200);
    const Json card = Json{{"type", "team"}, {"team_id", utf8(team)}, {"name", "规则"}};
    // The product takes the card as a field of its own, while IM carries it as JSON text inside
    // the message's server extension. Both are built from one value, so the doors are tested with
    // the same card.
    const QString extension = qs(Json{{"card", card}}.dump());
    // Without this friendship the one-to-one sends would be refused for another reason and would
    // say nothing about sharing.
    befriend(carol, amy);
    const qint64 carolsToAmy =
        api("POST", QStringLiteral("/api/v1/conversations"), Json{{"peer_accid", utf8(amy.accid)}}, carol)
            .data.value("id", qint64(0));
    struct Case
    {
        const char *name;
        std::function<Answer()> send;
        int expected;
    };
    // The sends are stored as functions, so they run one by one in the loop and a failure can be
    // reported under its case name. The last two rows show that the owner is exempt from the rule.
    const std::vector<Case> cases = {
        {"member, product, in the team",
         [&] { return productSend(carol, teamRow(carol), Json{{"kind", "card"}, {"card", card}}); }, 403},
        {"member, product, one to one",
         [&] { return productSend(carol, carolsToAmy, Json{{"kind", "card"}, {"card", card}}); }, 403},
        {"member, IM, in the team",
         [&] { return imSend(carol, teamConversation(carol), textMessage(QStringLiteral("[群卡片]"), extension)); }, 403},
        {"member, IM, one to one",
         [&] { return imSend(carol, p2p(carol, amy), textMessage(QStringLiteral("[群卡片]"), extension)); }, 403},
        {"owner, product", [&] { return productSend(owner, teamRow(owner), Json{{"kind", "card"}, {"card", card}}); }, 200},
        {"owner, IM",
         [&] { return imSend(owner, teamConversation(owner), textMessage(QStringLiteral("[群卡片]"), extension)); }, 200},
    };
    for (const Case &c : cases) {
        const Answer answer = c.send();
        EXPECT_EQ(answer.status, c.expected) << c.name << " " << qPrintable(answer.text);
    }
    // The same card from the same member passes once sharing is on again, so the earlier refusals
    // came from the share mode and not from the card's form.
    ASSERT_EQ(api("PATCH", teamPath(), Json{{"share_mode", 1}}, owner).status, 200);
    EXPECT_EQ(imSend(carol, p2p(carol, amy), textMessage(QStringLiteral("[群卡片]"), extension)).status, 200);
}

TEST_F(ServerRulesTest, OutsidersSeeOnlyWhatTheLookupShows)
{
    ASSERT_EQ(api("PATCH", teamPath(), Json{{"announcement", "周六八点"}, {"intro", "爬山群"}}, owner).status, 200);
    const Answer inside = im(carol, QStringLiteral("teams.cloudInfo"), Json{{"teamId", utf8(team)}, {"teamType", 1}});
    // The member's view comes first to show that the announcement is there to be seen. Its absence
    // from the stranger's view then means something.
    EXPECT_EQ(inside.data["team"].value("announcement", std::string()), "周六八点");
    const Answer outside = im(stranger, QStringLiteral("teams.cloudInfo"), Json{{"teamId", utf8(team)}, {"teamType", 1}});
    ASSERT_EQ(outside.status, 200);
    const Json seen = outside.data["team"];
    EXPECT_EQ(seen.value("name", std::string()), "规则");
    EXPECT_EQ(seen.value("memberCount", 0), 2);
    // A hidden field may be left out or sent as null; either way the stranger learns nothing from
    // it.
    for (const char *key : {"announcement", "intro", "serverExtension"})
        EXPECT_TRUE(!seen.contains(key) || seen[key].is_null()) << key;

    // Once gone, a former member's sync tells no more than that.
    ASSERT_EQ(api("POST", teamPath(QStringLiteral("/leave")), Json::object(), carol).status, 200);
    // Carol's client still names the team as one it knows, so the sync has to say something about
    // it although she has left.
    const Answer synced = im(carol, QStringLiteral("sync"), Json{{"knownTeamIds", Json::array({utf8(team)})}});
    ASSERT_EQ(synced.status, 200);
    // Searches the whole reply as text, so a hidden value would be found under whatever key it
    // came. The team's id must be in there, or the two absences below would hold for an empty
    // answer as well.
    const std::string others = synced.data["otherTeams"].dump();
    EXPECT_NE(others.find(utf8(team)), std::string::npos);
    EXPECT_EQ(others.find("周六八点"), std::string::npos);
    EXPECT_EQ(others.find("爬山群"), std::string::npos);
}

} // namespace
} // namespace orvane::test
