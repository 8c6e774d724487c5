/*
 * Exercises ImServiceSide with its SQLite file: what a service stored must be there, unchanged,
 * for the next one opened on the same path. Most tests fill a service inside a block, let the
 * block's end destroy it, open another on the same file and compare answers or send more. Others
 * read the file while a first service still runs, run with no path at all, or hand over files that
 * must be refused. Wire sessions come in where a push or a protocol answer is what counts.
 */
#include "wire_fixture.h"

#include "core/base/json_in.h"
#include "imsdk/nim_codes.h"
#include "imsdk/nim_conversation.h"
#include "imsdk_service/service_accounts.h"
#include "imsdk_service/service_collections.h"
#include "imsdk_service/service_conversations.h"
#include "imsdk_service/service_files.h"
#include "imsdk_service/service_messages.h"
#include "imsdk_service/service_notices.h"
#include "imsdk_service/service_rules.h"
#include "imsdk_service/service_settings.h"
#include "imsdk_service/service_store.h"
#include "imsdk_service/service_teams.h"
#include "imsdk_wire/wire_codec.h"
#include "imsdk_wire/wire_frame.h"

#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <algorithm>
#include <functional>

namespace orvane::test {
namespace {

const QString kStoreAppKey = QStringLiteral("app-key-store");
const QByteArray kStoreAudio = QByteArrayLiteral("RIFF-audio-bytes");

// Sign-in relies on a fixed pattern: each of these accounts is added with the token "tok-" plus
// its own name, which answers() and signIn() rebuild.
QStringList storeAccounts() { return {"ov1", "ov2", "ov3", "ov4", "sys"}; }

NimMessage storeText(const QString &text)
{
    NimMessage message;
    message.messageType = NimMessageType::Text;
    message.text = text;
    return message;
}

// Reads the history as the viewer sees it, so conversationId must be the viewer's own id for the
// conversation. A failed query comes back as an empty list, just like a conversation with no
// messages.
QList<NimMessage> storeHistory(ImServiceSide &service, const QString &viewer, const QString &conversationId)
{
    NimMessageListOption option;
    option.conversationId = conversationId;
    return service.messages().query(viewer, option).data.value_or(QList<NimMessage>());
}

// Gives each test its own temporary directory and a hand-moved clock. Services opened by one test
// share the single path(), which is how a restart or a second reader is played out.
class ServiceStoreTest : public ::testing::Test
{
protected:
    QString path() const { return dir.filePath(QStringLiteral("im.sqlite")); }
    // Each call builds a new service on the same file and does not close an earlier one. For a
    // restart, the earlier service must go out of scope first.
    std::shared_ptr<ImServiceSide> open(const Clock &clock) const
    {
        return std::make_shared<ImServiceSide>(kStoreAppKey, clock, permissiveServiceRules(), path());
    }

    // Everything the service's API answers about the state fill() leaves, as one value.
    static Json answers(ImServiceSide &s, const QString &fileUrl)
    {
        Json out = Json::object();
        for (const QString &account : storeAccounts()) {
            const std::string key = utf8(account);
            Json &a = out[key];
            // An unknown account gives a JSON null here, so a profile lost in the restart shows up
            // as a difference instead of an empty optional being dereferenced.
            a["profile"] = s.accounts().profile(account) ? toWire(*s.accounts().profile(account)) : Json();
            a["system"] = s.accounts().isSystem(account);
            // Holds the code of the credential check for the right token, so a token that was lost
            // or changed alters the compared value.
            a["signIn"] = s.accounts().checkCredentials(account, QStringLiteral("tok-") + account);
            const QList<NimConversation> conversations = s.conversations().list(account);
            a["conversations"] = toWire(conversations);
            a["totalUnread"] = s.conversations().totalUnread(account);
            // History is gathered only for conversations the account lists, and an account that
            // lists none gets no "history" key. The restart test relies on that when it skips
            // entries.
            for (const NimConversation &c : conversations)
                a["history"][utf8(c.conversationId)] = toWire(storeHistory(s, account, c.conversationId));
            a["teams"] = toWire(s.teams().joinedTeams(account));
            a["mutedPeer"] = s.settings().p2pMuted(account, QStringLiteral("ov2"));
            a["mutedTeam"] = s.settings().teamMuted(account, QStringLiteral("t1"));
            a["pushMobile"] = s.settings().pushMobileOnDesktopOnline(account);
            a["collections"] = toWire(s.collections().list(account));
        }
        out["team"] = s.teams().team(QStringLiteral("t1")) ? toWire(*s.teams().team(QStringLiteral("t1"))) : Json();
        out["members"] = toWire(s.teams().members(QStringLiteral("t1")));
        out["applications"] = toWire(s.teams().applications(QStringLiteral("t1")));
        // The "-" stands for no postscript, which keeps a missing one distinct from an empty one.
        out["rejection"] =
            toWire(s.teams().rejectionPostscript(QStringLiteral("t1"), QStringLiteral("ov3")).value_or("-"));
        const ServiceFiles::File *file = s.files().find(fileUrl);
        // The bytes go in as hex because JSON strings must be valid UTF-8, and the stored file
        // begins with 0x89, which is not.
        out["file"] = file ? Json{{"bytes", file->bytes.toHex().toStdString()}, {"name", utf8(file->name)},
                                  {"scene", utf8(file->scene)}}
                           : Json();
        out["transcript"] = toWire(s.files().transcript(kStoreAudio).value_or("-"));
        return out;
    }

    // Accounts with a system one, two accounts chatting with a revoke, a delete for one and a
    // clear, a team with a manager, an owner's edit, a pending and a rejected application, a file,
    // a transcript, mutes and a collection item. Answers the file's URL.
    QString fill(ImServiceSide &s)
    {
        for (const QString &account : storeAccounts())
            s.accounts().add(account, QStringLiteral("tok-") + account, QStringLiteral("名-") + account);
        s.accounts().setSystem(QStringLiteral("sys"), true);
        // Works on a copy of the stored profile, so that setProfile() changes the avatar and
        // carries over the name given when the account was added.
        NimUser profile = *s.accounts().profile(QStringLiteral("ov1"));
        profile.avatar = QStringLiteral("https://img.example/ov1.png");
        s.accounts().setProfile(profile);

        // The same chat has one id per side. Calls made for ov1 use ov1ov2 and calls made for ov2
        // use ov2ov1.
        const QString ov1ov2 = p2pOf("ov1", "ov2");
        const QString ov2ov1 = p2pOf("ov2", "ov1");
        const NimMessage first = *s.messages().send("ov1", {}, ov1ov2, storeText("早")).data;
        // Moving the clock gives the first messages distinct times, so the order of the history
        // does not hang on ties alone.
        time.advance(std::chrono::seconds(1));
        const NimMessage second = *s.messages().send("ov1", {}, ov1ov2, storeText("午")).data;
        time.advance(std::chrono::seconds(1));
        s.messages().send("ov1", {}, ov1ov2, storeText("晚"));
        s.messages().send("ov2", {}, ov2ov1, storeText("回"));
        // Checks in this helper are EXPECT and not ASSERT because it returns a value, and a gtest
        // ASSERT can only be used in a function returning void.
        EXPECT_TRUE(s.messages().revoke("ov1", {}, second).ok());
        // The message came back with ov1's conversation id. It has to be re-addressed to ov2's
        // side before ov2 can remove it from their own view.
        NimMessage firstForOv2 = first;
        firstForOv2.conversationId = ov2ov1;
        EXPECT_TRUE(s.messages().removeFor("ov2", {}, firstForOv2).ok());
        EXPECT_TRUE(s.conversations().stickTop("ov1", ov1ov2, true).ok());
        EXPECT_TRUE(s.conversations().markRead("ov1", ov1ov2).ok());

        s.messages().send("ov3", {}, p2pOf("ov3", "ov1"), storeText("在吗"));
        time.advance(std::chrono::seconds(1));
        NimClearHistoryOption clear;
        clear.conversationId = p2pOf("ov1", "ov3");
        clear.deleteRoam = true;
        EXPECT_TRUE(s.messages().clearHistory("ov1", {}, clear).ok());
        // One millisecond puts the next message after the clear. ov1 then keeps exactly that
        // message from ov3, while the one sent before the clear is gone.
        time.advance(std::chrono::milliseconds(1));
        s.messages().send("ov3", {}, p2pOf("ov3", "ov1"), storeText("还在吗"));

        NimTeam team;
        team.teamId = QStringLiteral("t1");
        team.name = QStringLiteral("周末");
        team.ownerAccountId = QStringLiteral("ov1");
        s.teams().create(team, {"ov2"});
        // ov2 must be a manager before the decision on ov3's application below, which is made in
        // ov2's name.
        s.teams().setManager(QStringLiteral("t1"), QStringLiteral("ov1"), QStringLiteral("ov2"), true);
        EXPECT_TRUE(s.teams().apply("ov3", QStringLiteral("t1"), NimTeamType::Normal, QStringLiteral("让我进")).ok());
        // Nobody decides on this application, so ov4 stays pending, and it also covers an
        // application without a postscript.
        EXPECT_TRUE(s.teams().apply("ov4", QStringLiteral("t1"), NimTeamType::Normal, std::nullopt).ok());
        NimTeamJoinAction fromOv3;
        fromOv3.teamId = QStringLiteral("t1");
        fromOv3.fromAccountId = QStringLiteral("ov3");
        EXPECT_TRUE(s.teams().decide("ov2", fromOv3, false, QStringLiteral("满员")).ok());
        // Edits are the team owner's.
        NimMessage hello = *s.messages().send("ov2", {}, teamOf("ov2", "t1"), storeText("大家好")).data;
        // ov2 wrote the message but ov1 edits it, so it gets ov1's id for the team conversation
        // first.
        hello.conversationId = teamOf("ov1", "t1");
        NimModifyMessageParams edit;
        edit.text = QStringLiteral("大家晚安");
        EXPECT_TRUE(s.messages().modify("ov1", {}, hello, edit).ok());

        // The explicit length of 6 matters because the literal contains a zero byte. Measured as a
        // C string it would end after four bytes, and the test would no longer cover binary
        // content.
        const QString url = s.files().store(QByteArray("\x89PNG\0\x01", 6), QStringLiteral("a.png"),
                                            QStringLiteral("im"));
        s.files().setTranscript(kStoreAudio, QStringLiteral("你好"));
        EXPECT_TRUE(s.settings().setP2pMuted("ov1", "ov2", true).ok());
        EXPECT_TRUE(s.settings().setTeamMuted("ov2", "t1", NimTeamType::Normal, true).ok());
        s.settings().setPushMobileOnDesktopOnline("ov1", false);
        NimAddCollectionParams saved;
        saved.collectionType = 1;
        saved.collectionData = QStringLiteral("{\"text\":\"晚安\"}");
        saved.uniqueId = QStringLiteral("u1");
        // This takes the first collection id. The restart test counts on it when it expects the
        // next item to be "2".
        s.collections().add("ov1", saved, s.nowMs());
        // Two broadcasts are sent so that the restart test can expect the next one to carry id 3.
        s.notices().broadcast("sys", QStringLiteral("维护"));
        s.notices().broadcast("sys", QStringLiteral("维护结束"));
        return url;
    }

    // A connection that signed in to the service as the account.
    static std::unique_ptr<WirePeer> signIn(std::shared_ptr<ImServiceSide> service, const QString &account)
    {
        auto peer = std::make_unique<WirePeer>();
        // The output callback lives in the session, which the peer owns, so it holds a plain
        // pointer. The pointer stays valid when the unique_ptr is returned, since the peer itself
        // does not move.
        WirePeer *raw = peer.get();
        WireSession::Output output;
        // Each outgoing frame is recorded in order of sending. Text that does not parse is kept as
        // a null frame, so it still takes its place in the list.
        output.send = [raw](QByteArray text) { raw->frames.push_back(parseJsonIn(text).value_or(Json())); };
        peer->session = std::make_unique<WireSession>(std::move(service), output);
        NimLoginClient client;
        client.type = NimLoginClientType::Pc;
        EXPECT_EQ(peer->call("hello", Json{{"version", kWireProtocolVersion}}).code, 200);
        EXPECT_EQ(peer->call("login", Json{{"appKey", utf8(kStoreAppKey)}, {"account", utf8(account)},
                                           {"token", utf8(QStringLiteral("tok-") + account)},
                                           {"client", toWire(client)}})
                      .code,
                  200);
        return peer;
    }

    ManualTime time;
    QTemporaryDir dir;
};

// Compares the full set of answers before and after a restart, then checks that the counters go on
// from where they stood. Equal answers alone would not show this: a service could read back
// everything and still hand out a used message id, collection id or broadcast id. The first
// service is destroyed at the end of the inner block, before the second one opens.
TEST_F(ServiceStoreTest, ARestartedServiceAnswersAsBeforeAndCountsOn)
{
    Json before;
    QString url;
    qint64 lastServerId = 0;
    qint64 lastTime = 0;
    {
        auto service = open(time);
        url = fill(*service);
        before = answers(*service, url);
    }
    // The top level mixes accounts with entries such as "team" and "file". Those have no "history"
    // and are skipped, and what remains yields the highest message id and time that any account
    // could see.
    for (const auto &[account, seen] : before.items()) {
        if (!seen.contains("history"))
            continue;
        for (const auto &[conversation, history] : seen["history"].items()) {
            for (const Json &m : history) {
                lastServerId = std::max(lastServerId, jsonText(m["messageServerId"]).toLongLong());
                lastTime = std::max(lastTime, m["createTime"].get<qint64>());
            }
        }
    }
    // The fill left what the comparison is about.
    EXPECT_EQ(before["ov2"]["totalUnread"], Json(3));
    EXPECT_EQ(before["ov1"]["conversations"][0]["stickTop"], Json(true));
    // This reply was sent right after another message without the clock moving, so the check also
    // covers the order of messages sent at one clock reading.
    EXPECT_EQ(before["ov1"]["conversations"][0]["lastMessage"]["text"], Json("回"));
    // Two messages came from ov3, one before ov1 cleared the chat and one after, which leaves one.
    EXPECT_EQ(before["ov1"]["history"][utf8(p2pOf("ov1", "ov3"))].size(), 1u);
    EXPECT_EQ(before["sys"]["system"], Json(true));
    // The members are ov1 and ov2. ov3 was turned down and ov4 is still waiting, so neither
    // counts.
    EXPECT_EQ(before["members"].size(), 2u);
    EXPECT_EQ(before["rejection"], Json("满员"));

    // A clock set back across the restart must not make ids or times go back.
    ManualTime earlier(time.nowMicros() - 3'600'000'000);
    auto service = open(earlier);
    // Both sides are dumped with indentation, so a failure shows which lines differ.
    EXPECT_EQ(answers(*service, url).dump(1), before.dump(1));
    EXPECT_EQ(service->accounts().checkCredentials("ov1", "tok-ov2"), nimcode::kInvalidToken);

    // ov2 has to be connected before the broadcast below, because the test reads the new id from
    // the push that reaches this session.
    auto ov2 = signIn(service, QStringLiteral("ov2"));
    const NimMessage next = *service->messages().send("ov1", {}, p2pOf("ov1", "ov2"), storeText("又见")).data;
    EXPECT_GT(next.messageServerId.toLongLong(), lastServerId);
    EXPECT_GT(next.createTime, lastTime);
    EXPECT_NE(service->files().store("x", "b.png", "im"), url);
    // It is ov2's first item and still gets "2", since ov1's item took the first id. The count
    // runs across accounts and must survive the restart.
    EXPECT_EQ(service->collections().add("ov2", NimAddCollectionParams{}, 0).collectionId, QStringLiteral("2"));
    service->notices().broadcast("sys", QStringLiteral("第三条"));
    const std::vector<Json> broadcasts = ov2->pushes(QStringLiteral("notices.broadcast"));
    ASSERT_EQ(broadcasts.size(), 1u);
    // The first index picks the push and the second the first item in its payload. Ids 1 and 2
    // were used up by fill().
    EXPECT_EQ(broadcasts[0][0]["id"], Json(3));
}

// The first service stays open on purpose. A second one on the same file must already see the
// message, its server id and ov2's unread count, which shows that data is stored by the time the
// answer goes out and not at shutdown.
TEST_F(ServiceStoreTest, AnAnsweredRequestIsStoredWhileTheServiceRuns)
{
    auto service = open(time);
    service->accounts().add("ov1", "tok-ov1");
    service->accounts().add("ov2", "tok-ov2");
    auto ov1 = signIn(service, QStringLiteral("ov1"));
    NimMessage message = storeText("到了吗");
    const auto sent = ov1->call("messages.send", Json{{"conversationId", utf8(p2pOf("ov1", "ov2"))},
                                                      {"message", toWire(message)}});
    ASSERT_EQ(sent.code, 200);

    // What another process would find if this one died now.
    auto reader = open(time);
    // Read from ov2's side, although ov1 sent it, so the test also shows that the receiver's view
    // can be rebuilt from the file.
    const QList<NimMessage> seen = storeHistory(*reader, "ov2", p2pOf("ov2", "ov1"));
    ASSERT_EQ(seen.size(), 1);
    EXPECT_EQ(seen[0].messageServerId, jsonText(sent.data["messageServerId"]));
    EXPECT_EQ(reader->conversations().totalUnread("ov2"), 1);
}

// Two facts that no ordinary answer shows must be stored too: when a member left a team, and which
// client ids a sender has used. If the first were lost, ov2 could read what was said after
// leaving. If the second were lost, a client repeating a send after the restart would create a
// second copy.
TEST_F(ServiceStoreTest, ADepartureAndTheSentClientIdsOutliveARestart)
{
    {
        auto service = open(time);
        for (const QString &account : {QStringLiteral("ov1"), QStringLiteral("ov2")})
            service->accounts().add(account, QStringLiteral("tok-") + account);
        NimTeam team;
        team.teamId = QStringLiteral("t1");
        team.ownerAccountId = QStringLiteral("ov1");
        service->teams().create(team, {"ov2"});
        NimMessage retried = storeText("一次");
        retried.messageClientId = QStringLiteral("c-1");
        ASSERT_TRUE(service->messages().send("ov1", {}, teamOf("ov1", "t1"), retried).ok());
        service->teams().leave("t1", "ov2");
    }
    auto service = open(time);
    // The clock has not moved since ov2 left, so this message is sent at the same clock reading as
    // the departure and must still stay hidden from ov2.
    ASSERT_TRUE(service->messages().send("ov1", {}, teamOf("ov1", "t1"), storeText("走后")).ok());
    NimMessage retried = storeText("一次");
    retried.messageClientId = QStringLiteral("c-1");
    // The repeated send has to succeed, because the client is only asking for a result it may have
    // missed. The count at the end shows that no second copy was stored.
    ASSERT_TRUE(service->messages().send("ov1", {}, teamOf("ov1", "t1"), retried).ok());
    QStringList seen;
    for (const NimMessage &message : storeHistory(*service, "ov2", teamOf("ov2", "t1")))
        seen.append(message.text.value_or(QString()));
    EXPECT_TRUE(seen.contains(QStringLiteral("一次")));
    EXPECT_FALSE(seen.contains(QStringLiteral("走后")));
    QStringList owners;
    for (const NimMessage &message : storeHistory(*service, "ov1", teamOf("ov1", "t1")))
        owners.append(message.text.value_or(QString()));
    EXPECT_EQ(owners.count(QStringLiteral("一次")), 1);
}

// A team keeps its latest wipe mark across a restart, and each device that syncs without
// having applied it gets the wipe after its sync, from the service's own account.
TEST_F(ServiceStoreTest, ATeamsWipeMarkOutlivesARestartAndFollowsEachSyncUntilApplied)
{
    {
        auto service = open(time);
        for (const QString &account : storeAccounts())
            service->accounts().add(account, QStringLiteral("tok-") + account, account);
        service->accounts().setSystem(QStringLiteral("sys"), true);
        service->notices().setWipeSpeaker(QStringLiteral("sys"));
        NimTeam team;
        team.teamId = QStringLiteral("t1");
        team.name = QStringLiteral("周末");
        team.ownerAccountId = QStringLiteral("ov1");
        service->teams().create(team, {"ov2", "ov3"});
        service->messages().send("ov1", {}, teamOf("ov1", "t1"), storeText("早"));
        EXPECT_EQ(service->notices().wipeTeamMemory("ov2", "t1").code, nimcode::kForbidden) << "a plain member";
        EXPECT_TRUE(service->notices().wipeTeamMemory("ov1", "t1").ok());
        EXPECT_TRUE(storeHistory(*service, "ov2", teamOf("ov2", "t1")).isEmpty());
        // This second separates the wipe from the membership changes that follow. ov3 is then
        // clearly a member at the time of the wipe, and ov4 clearly joins after it.
        time.advance(std::chrono::seconds(1));
        service->teams().kickMembers(QStringLiteral("t1"), QStringLiteral("ov1"), {QStringLiteral("ov3")});
        service->teams().addMembers(QStringLiteral("t1"), QStringLiteral("ov1"), {QStringLiteral("ov4")});
    }
    auto service = open(time);
    service->notices().setWipeSpeaker(QStringLiteral("sys"));
    // Removing ov3 and adding ov4 left notices in the team conversation after the wipe. They may
    // remain, but the text sent before the wipe may not.
    const QList<NimMessage> kept = storeHistory(*service, "ov2", teamOf("ov2", "t1"));
    EXPECT_TRUE(std::none_of(kept.begin(), kept.end(),
                             [](const NimMessage &message) { return message.messageType == NimMessageType::Text; }))
        << "the messages went for good; only the later notices came after";
    // The mark is dereferenced on the next line, so the test has to stop here if it was not
    // stored.
    ASSERT_TRUE(service->teams().wipeOf(QStringLiteral("t1")));
    const qint64 mark = service->teams().wipeOf(QStringLiteral("t1"))->mark;
    EXPECT_TRUE(std::all_of(kept.begin(), kept.end(), [mark](const NimMessage &m) { return m.createTime > mark; }))
        << "everything stored since is newer than the mark";

    // Plays one device: it signs in on a fresh connection, syncs with the given params and returns
    // the custom notifications pushed to it. Each call starts with an empty frame list, so
    // notifications from an earlier call cannot be counted twice.
    const auto wipesAfterSync = [&](const char *account, const Json &params) {
        std::unique_ptr<WirePeer> peer = signIn(service, QString::fromLatin1(account));
        EXPECT_TRUE(peer->pushes("notices.custom").empty()) << "not before the sync";
        EXPECT_EQ(peer->call("sync", params).code, 200);
        std::vector<NimCustomNotification> out;
        for (const Json &push : peer->pushes("notices.custom")) {
            // One push can carry several notifications, so its payload is walked as an array.
            for (const Json &item : push) {
                NimCustomNotification notification;
                EXPECT_TRUE(fromWire(item, notification));
                out.push_back(notification);
            }
        }
        // If the last recorded frame is the push, the answer to the sync must have come before it.
        // With no push there is no order to check.
        if (!out.empty())
            EXPECT_EQ(jsonText(peer->frames.back()["event"]), QStringLiteral("notices.custom")) << "after the answer";
        return out;
    };
    const std::vector<NimCustomNotification> first = wipesAfterSync("ov2", Json::object());
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first[0].senderId, QStringLiteral("sys"));
    const Json content = parseJsonIn(first[0].content).value_or(Json());
    EXPECT_EQ(jsonText(content["kind"]), QStringLiteral("memory_wipe"));
    EXPECT_EQ(jsonText(content["team_id"]), QStringLiteral("t1"));
    EXPECT_EQ(content.value("mark", qint64(0)), mark);
    EXPECT_EQ(jsonText(content["by"]), QStringLiteral("ov1"));

    // Until a device says it applied the mark, each sync of it brings the wipe again.
    EXPECT_EQ(wipesAfterSync("ov2", Json::object()).size(), 1u);
    // A device is up to date only when the mark it reports has reached the team's mark. One
    // millisecond less still brings the wipe, and the equal value on the next line brings none.
    EXPECT_EQ(wipesAfterSync("ov2", Json{{"wipeMarks", {{"t1", mark - 1}}}}).size(), 1u);
    EXPECT_TRUE(wipesAfterSync("ov2", Json{{"wipeMarks", {{"t1", mark}}}}).empty()) << "applied";
    // What counts is membership at the time of the wipe. ov3 was removed a second later and may
    // still hold messages that the wipe took away.
    EXPECT_EQ(wipesAfterSync("ov3", Json::object()).size(), 1u) << "left after the wipe, with what it took";
    EXPECT_TRUE(wipesAfterSync("ov4", Json::object()).empty()) << "joined after the wipe";
    std::unique_ptr<WirePeer> malformed = signIn(service, "ov2");
    // A mark that is not a number fails the whole request and is not treated as if no mark had
    // been sent.
    EXPECT_EQ(malformed->call("sync", Json{{"wipeMarks", {{"t1", "x"}}}}).code, nimcode::kParameterInvalid);
}

// A file from before wipe marks kept each offline member's wipe apart: each becomes its
// team's mark, and the rows go.
TEST_F(ServiceStoreTest, WipesThatWaitedPerAccountBecomeTheirTeamsMarks)
{
    // Declared outside the block because the time noted by the first service is compared with the
    // mark that the second one reports.
    qint64 at = 0;
    {
        auto service = open(time);
        for (const QString &account : storeAccounts())
            service->accounts().add(account, QStringLiteral("tok-") + account, account);
        service->accounts().setSystem(QStringLiteral("sys"), true);
        NimTeam team;
        team.teamId = QStringLiteral("t1");
        team.ownerAccountId = QStringLiteral("ov1");
        service->teams().create(team, {"ov2"});
        at = service->nowMs();
        // The notification carries the time "at", and that time must become the team's mark. Its
        // content has no mark field, so the mark cannot be taken from there.
        const NimCustomNotification waiting{QStringLiteral("ov1"), QStringLiteral("t1"), NimConversationType::Team,
                                            QStringLiteral(R"({"kind":"memory_wipe","team_id":"t1"})"), at};
        Json body = Json::object();
        body["account"] = "ov2";
        body["teamId"] = "t1";
        body["notification"] = toWire(waiting);
        // Written straight to the store, past the notices code, to leave a record of the
        // per-account kind for the next open to convert.
        service->store()->put(StoreKind::PendingWipe, ServiceStore::pairId(QStringLiteral("ov2"), QStringLiteral("t1")),
                              body);
    }
    auto service = open(time);
    service->notices().setWipeSpeaker(QStringLiteral("sys"));
    ASSERT_TRUE(service->teams().wipeOf(QStringLiteral("t1")));
    EXPECT_EQ(service->teams().wipeOf(QStringLiteral("t1"))->mark, at);
    // The rows are already gone after opening, before anyone signs in, so the conversion does not
    // wait for a member to sync.
    EXPECT_TRUE(service->store()->load(StoreKind::PendingWipe).empty());
    std::unique_ptr<WirePeer> member = signIn(service, "ov2");
    EXPECT_EQ(member->call("sync").code, 200);
    ASSERT_EQ(member->pushes("notices.custom").size(), 1u);
}

// The working directory is moved to the empty temporary one, so a file created under a relative
// path would be caught there. The service is destroyed before the check, which therefore covers
// writes at shutdown as well.
TEST_F(ServiceStoreTest, AServiceWithoutAStoreWritesNothing)
{
    const QString previous = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
    {
        auto service = std::make_shared<ImServiceSide>(kStoreAppKey, time, permissiveServiceRules());
        EXPECT_EQ(service->store(), nullptr);
        fill(*service);
        auto ov1 = signIn(service, QStringLiteral("ov1"));
        EXPECT_EQ(ov1->call("messages.send", Json{{"conversationId", utf8(p2pOf("ov1", "ov2"))},
                                                  {"message", toWire(storeText("hi"))}})
                      .code,
                  200);
    }
    // Goes back before the fixture deletes the temporary directory, since some platforms refuse to
    // remove a directory that is in use as the current one.
    QDir::setCurrent(previous);
    // Hidden and system entries are included so that a file whose name starts with a dot is not
    // overlooked.
    EXPECT_TRUE(QDir(dir.path()).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System));
}

// Each case prepares a file that the service must refuse, then checks that opening throws
// ServiceStoreError and leaves the bytes of the main file unchanged. The cases run from content
// that is no database at all to a proper one with a single kind of record in the wrong shape.
TEST_F(ServiceStoreTest, AFileItCannotReadFailsAtOpenAndStaysAsItWas)
{
    const auto sqlOn = [](const QString &file, const QString &statement) {
        const QString name = QStringLiteral("service-store-test");
        {
            // The inner block destroys the query and the database handle before removeDatabase()
            // runs. Qt warns that the connection is still in use otherwise, and the name is needed
            // again by later cases.
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
            db.setDatabaseName(file);
            EXPECT_TRUE(db.open());
            QSqlQuery q(db);
            EXPECT_TRUE(q.exec(statement)) << statement.toStdString();
        }
        QSqlDatabase::removeDatabase(name);
    };
    const struct
    {
        const char *name;
        std::function<void()> prepare;
    } cases[] = {
        {"not a database",
         [this] {
             QFile f(path());
             ASSERT_TRUE(f.open(QIODevice::WriteOnly));
             // A run of one letter lacks the header that SQLite files start with.
             f.write(QByteArray(8192, 'x'));
         }},
        {"damaged pages",
         [this] {
             {
                 auto service = open(time);
                 fill(*service);
             }
             QFile f(path());
             ASSERT_TRUE(f.open(QIODevice::ReadWrite));
             ASSERT_GT(f.size(), 3 * 4096);
             f.seek(4096);
             // Overwrites bytes 4096 to 12287. The first 4096 bytes, with SQLite's file header,
             // stay as they were, so the file still begins like a proper database and the damage
             // lies further in. The size check above makes sure this hits existing data.
             f.write(QByteArray(2 * 4096, '\x5a'));
         }},
        {"another program's database",
         [this, sqlOn] { sqlOn(path(), QStringLiteral("CREATE TABLE notes(text TEXT)")); }},
        {"a newer schema",
         [this, sqlOn] {
             { open(time); }
             // The file is first created by the service itself, so the raised version number is
             // the only thing that sets it apart from one it accepts.
             sqlOn(path(), QStringLiteral("PRAGMA user_version=2"));
         }},
        {"an unreadable record",
         [this, sqlOn] {
             {
                 auto service = open(time);
                 fill(*service);
             }
             // The new body is valid JSON, but "message" is a number where an encoded message
             // belongs. The failure therefore has to come from decoding the record and not from
             // parsing or from SQLite.
             sqlOn(path(), QStringLiteral("UPDATE records SET body = '{\"message\": 5}' WHERE kind = 'message'"));
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // SQLite keeps recent changes in the -wal and -shm files next to the database. Left over
        // from one case, they could be applied to the file of the next.
        for (const char *suffix : {"", "-wal", "-shm"})
            QFile::remove(path() + QLatin1String(suffix));
        c.prepare();
        QFile file(path());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        // The file is closed before the service opens it, and opening it again further down starts
        // reading from the first byte.
        file.close();
        EXPECT_THROW(open(time), ServiceStoreError);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), bytes) << "the file must stay as it was";
    }
}

} // namespace
} // namespace orvane::test
