// The official account of the development server: what the administrator publishes reaches
// signed-in clients from it, and nobody can sign in as it or speak for it.
#include "dev_fixture.h"
#include "dev_im_peer.h"
#include "im_probe.h"

#include "core/base/json_in.h"
#include "core/records/team_profile.h"
#include "devserver/server/dev_accounts.h"
#include "devserver/server/dev_official.h"
#include "imsdk/nim_codes.h"
#include "imsdk/nim_conversation.h"
#include "imsdk/nim_message.h"
#include "imsdk_service/im_service_side.h"
#include "imsdk_service/service_accounts.h"
#include "imsdk_service/service_notices.h"
#include "imsdk_wire/wire_codec.h"
#include "run_task.h"
#include "sensitive/sensitive_http.h"
#include "sensitive/sensitive_meta.h"
#include "sensitive/sensitive_runtime.h"

#include <QDir>
#include <QTemporaryDir>
#include <QUrl>

namespace orvane::test {
namespace {

using namespace std::chrono_literals;

// The account id as the messaging side knows it; tests compare it with the senderId of what was
// pushed.
const char kOfficial[] = "orvane-official";

// Alice and bob are friends from the start, so a message between them can be delivered. Neither
// has a messaging connection until a test calls imOf, and the client counts in the administrator's
// answers depend on that.
class OfficialAccountTest : public DevServerTest
{
protected:
    void SetUp() override
    {
        DevServerTest::SetUp();
        alice = signedInAccount(QStringLiteral("alice@example.test"));
        bob = signedInAccount(QStringLiteral("bob@example.test"));
        befriend(alice, bob);
    }

    // Fetches the messaging token over HTTP with the account's session, then signs in on the
    // messaging link with it. The caller has to hold on to the returned peer, because the pushes
    // are read from it. The check is an EXPECT because a fatal ASSERT cannot be used in a function
    // that returns a value.
    std::unique_ptr<DevImPeer> imOf(const SessionInfo &who)
    {
        auto peer = std::make_unique<DevImPeer>(*server, runTask(client->fetchNimToken(who.token, false)));
        EXPECT_TRUE(peer->loggedIn);
        return peer;
    }

    // The custom notifications the peer was pushed, one by one.
    static std::vector<Json> customs(const DevImPeer &peer)
    {
        // One push carries an array of notifications. Flattening the arrays lets tests count
        // notifications, however they were grouped.
        std::vector<Json> out;
        for (const Json &batch : peer.pushes(QStringLiteral("notices.custom")))
            out.insert(out.end(), batch.begin(), batch.end());
        return out;
    }

    static Json contentOf(const Json &notification)
    {
        // The content travels as a JSON text inside the JSON notification, so it needs a second
        // parse. Text that does not parse becomes null, which equals none of the expected objects.
        return parseJsonIn(notification.value("content", std::string())).value_or(Json());
    }

    // A tag makes the request conditional: the server may answer 304 instead of sending the list
    // again. Left empty, it asks for the plain reply.
    SensitiveHttpResult getWords(const char *path, const QString &tag = {})
    {
        return runTask(sensitiveGet(QUrl(server->apiBase() + QLatin1String(path)), alice.token, tag, 15s, time));
    }

    SessionInfo alice;
    SessionInfo bob;
};

// Every signed-in client gets the notice at once, in the content format the clients read, with
// the summary as its text when there is one and the body's text otherwise.
TEST_F(OfficialAccountTest, APublishedNoticeIsPushedFromTheOfficialAccount)
{
    // Both peers connect before the first notice, because the expected count of 2 is the number of
    // connected clients.
    const auto atAlice = imOf(alice);
    const auto atBob = imOf(bob);
    struct Case
    {
        const char *name;
        Json notice;
        Json pushed; // without "kind" and "notice_id"
    };
    const Json images = Json::array({"https://img.example.test/a.png", "https://img.example.test/b.png"});
    // The first case has blanks around the title and the html, which must be gone in the push, and
    // its summary wins over the body text. Images are sent as an empty array when there are none,
    // while html is left out altogether.
    const Case cases[] = {
        {"summary, html and images",
         Json{{"title", " 停机维护 "}, {"summary", "今晚维护"}, {"body_text", "正文"}, {"body_html", " <p>正文</p> "},
              {"images", images}},
         Json{{"title", "停机维护"}, {"text", "今晚维护"}, {"html", "<p>正文</p>"}, {"images", images}}},
        {"body text only", Json{{"title", "新版本"}, {"body_text", "请更新"}},
         Json{{"title", "新版本"}, {"text", "请更新"}, {"images", Json::array()}}},
        {"blank html is left out", Json{{"title", "t"}, {"summary", "s"}, {"body_html", "   "}},
         Json{{"title", "t"}, {"text", "s"}, {"images", Json::array()}}},
    };
    // Serves as notice id and as the number of notifications each peer has had, since a peer keeps
    // all its pushes: after the second case both are 2.
    qint64 id = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ++id;
        EXPECT_EQ(server->admin(QStringLiteral("notice ") + qs(c.notice.dump())),
                  QStringLiteral("published notice %1, pushed to 2 clients").arg(id));
        for (const DevImPeer *peer : {atAlice.get(), atBob.get()}) {
            const std::vector<Json> got = customs(*peer);
            // Has to be fatal: back() on an empty vector is undefined behaviour.
            ASSERT_EQ(got.size(), size_t(id));
            EXPECT_EQ(got.back().value("senderId", std::string()), kOfficial);
            Json expected{{"kind", "notice"}, {"notice_id", id}};
            // Adds the fields of the case to the common ones. The whole object is compared, so an
            // extra key in the push fails as well as a missing one.
            expected.update(c.pushed);
            EXPECT_EQ(contentOf(got.back()), expected) << got.back().dump();
        }
    }
    // A refused notice is neither kept nor pushed.
    EXPECT_FALSE(server->admin(QStringLiteral("notice {\"title\":\"\"}")).startsWith(QStringLiteral("published")));
    EXPECT_EQ(customs(*atAlice).size(), size_t(id));
}

TEST_F(OfficialAccountTest, ABroadcastReachesSignedInClientsFromTheOfficialAccount)
{
    // Only alice connects, so the count is 1 although bob has a session too.
    const auto atAlice = imOf(alice);
    // The blanks around the text are dropped, while the inner blank and the quotes must survive
    // being wrapped in JSON.
    EXPECT_EQ(server->admin(QStringLiteral("broadcast  今晚 22:00 \"维护\" ")),
              QStringLiteral("broadcast pushed to 1 clients"));
    const std::vector<Json> batches = atAlice->pushes(QStringLiteral("notices.broadcast"));
    ASSERT_EQ(batches.size(), 1u);
    ASSERT_EQ(batches[0].size(), 1u);
    // Refers into batches, which stays unchanged; the later look at the pushes goes into a vector
    // of its own, so the reference is still good when the ids are compared.
    const Json &broadcast = batches[0][0];
    EXPECT_EQ(broadcast.value("senderId", std::string()), kOfficial);
    EXPECT_EQ(contentOf(broadcast), (Json{{"text", "今晚 22:00 \"维护\""}}));

    // A second one has an id of its own.
    EXPECT_EQ(server->admin(QStringLiteral("broadcast again")), QStringLiteral("broadcast pushed to 1 clients"));
    const std::vector<Json> after = atAlice->pushes(QStringLiteral("notices.broadcast"));
    ASSERT_EQ(after.size(), 2u);
    // A missing id reads as 0 on both sides and would fail here, so this also checks that at least
    // one of them has an id.
    EXPECT_NE(after[1][0].value("id", qint64(0)), broadcast.value("id", qint64(0)));
}

// The new list is served at once under a new version, every signed-in client is told that
// version, and the client's word runtime loads the list on it.
TEST_F(OfficialAccountTest, ReplacingTheWordListServesItAndPushesItsVersion)
{
    // The runtime gets an empty folder of its own, so the list it holds after start cannot come
    // from an earlier run.
    QTemporaryDir dir;
    SensitiveRuntime runtime(SensitiveFileStore(dir.path()), time);
    runTask(runtime.start(alice.token, server->apiBase()));
    ASSERT_TRUE(runtime.lexicon());
    // Taken before the change: the version has to differ afterwards, and the old sha256 is needed
    // for the conditional request below.
    const auto before = SensitiveMeta::tryParseEnvelope(QString::fromUtf8(getWords("/api/v1/sensitive/words/meta").body));
    ASSERT_TRUE(before);
    const auto atBob = imOf(bob);

    // Four words are given and one of them twice, so three are left. They are served in the order
    // of first appearance, one to a line, with a line break after the last.
    const QString answer = server->admin(QStringLiteral("lexicon 坏词 badword 坏词 赌博"));
    const SensitiveHttpResult metaReply = getWords("/api/v1/sensitive/words/meta");
    ASSERT_EQ(metaReply.status, 200);
    const auto meta = SensitiveMeta::tryParseEnvelope(QString::fromUtf8(metaReply.body));
    ASSERT_TRUE(meta);
    EXPECT_NE(meta->version, before->version);
    EXPECT_EQ(meta->count, 3);
    EXPECT_EQ(answer, QStringLiteral("word list version %1 (3 words), pushed to 1 clients").arg(meta->version));
    const SensitiveHttpResult words = getWords("/api/v1/sensitive/words");
    EXPECT_EQ(words.body, QByteArray("坏词\nbadword\n赌博\n"));
    EXPECT_EQ(getWords("/api/v1/sensitive/words", before->sha256).status, 200) << "the old tag no longer matches";
    // The sha256 from the metadata works as the tag of the list: the current one gives 304 without
    // a new download, the former one the full list with 200.
    EXPECT_EQ(getWords("/api/v1/sensitive/words", meta->sha256).status, 304);

    const std::vector<Json> got = customs(*atBob);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].value("senderId", std::string()), kOfficial);
    const Json content = contentOf(got[0]);
    EXPECT_EQ(content, (Json{{"t", "sensitive_lexicon"}, {"version", utf8(meta->version)}}));

    // The client side of the exchange: the version is taken from the push itself, not from the
    // metadata, so this fails if the pushed text cannot be used for a refresh.
    EXPECT_TRUE(runTask(runtime.refreshNow(qs(content["version"].get<std::string>()))));
    ASSERT_TRUE(runtime.lexicon());
    // The first text contains 坏词. The second contains none of the three words, so it must no
    // longer match anything.
    EXPECT_TRUE(runtime.lexicon()->contains(QStringLiteral("这是坏词")));
    EXPECT_FALSE(runtime.lexicon()->contains(QStringLiteral("这是一个敏感词测试")));
}

// Refused lines change nothing and push nothing.
TEST_F(OfficialAccountTest, RefusedCommandsChangeNothing)
{
    const auto atAlice = imOf(alice);
    // Kept as bytes, so that the comparison at the end notices any change in the list, its order
    // included.
    const QByteArray listBefore = getWords("/api/v1/sensitive/words").body;
    // Word lists are refused when empty, when a word starts with #, is 65 characters long, or
    // holds a wide space or a control character. The long word follows a good one, so a single bad
    // word refuses the whole line. Broadcasts are refused when blank, 501 characters long, or
    // holding a control character or a mark that reverses the writing direction.
    const QString refused[] = {
        QStringLiteral("lexicon"),
        QStringLiteral("lexicon #comment"),
        QStringLiteral("lexicon ok ") + QString(65, QLatin1Char('x')),
        QStringLiteral("lexicon a\u3000b"),
        QStringLiteral("lexicon a\u0001"),
        QStringLiteral("broadcast"),
        QStringLiteral("broadcast    "),
        QStringLiteral("broadcast ") + QString(501, QChar(0x5B57)),
        QStringLiteral("broadcast bell\u0007"),
        QStringLiteral("broadcast \u202Eevil"),
    };
    for (const QString &line : refused) {
        const QString answer = server->admin(line);
        // The successful answers of both commands contain the word pushed, so its absence stands
        // for a refusal without fixing the wording.
        EXPECT_FALSE(answer.contains(QStringLiteral("pushed"))) << qPrintable(line) << ": " << qPrintable(answer);
    }
    EXPECT_EQ(getWords("/api/v1/sensitive/words").body, listBefore);
    EXPECT_TRUE(customs(*atAlice).empty());
    EXPECT_TRUE(atAlice->pushes(QStringLiteral("notices.broadcast")).empty());
}

// Only the service speaks as the official account: it has no token to sign in with, no product
// account to be found or befriended, and what a client sends always carries its own account.
TEST_F(OfficialAccountTest, NobodySignsInOrSpeaksAsTheOfficialAccount)
{
    EXPECT_TRUE(server->im().accounts().isSystem(QString::fromLatin1(kOfficial)));
    EXPECT_EQ(server->im().accounts().profile(QString::fromLatin1(kOfficial)).value_or(NimUser{}).name,
              QStringLiteral("官方客服"));
    const NimLoginCredential alices = runTask(client->fetchNimToken(alice.token, false));
    // Tries no token, a blank one, a valid token that belongs to alice, and the account's own id.
    // The third shows that a token counts only for the account it was issued to.
    for (const QString &token : {QString(), QStringLiteral(" "), alices.token, QString::fromLatin1(kOfficial)}) {
        DevImPeer peer(*server, NimLoginCredential{QString::fromLatin1(kOfficial), token});
        EXPECT_FALSE(peer.loggedIn) << qPrintable(token);
    }
    ImProbe probe(server->imLinkUrl());
    // The loop above only sees that the login failed; this one pins the code, so an empty token is
    // refused as a wrong token and not for some other reason.
    EXPECT_EQ(probe.signIn(QString::fromLatin1(kOfficial), QString()), nimcode::kInvalidToken);

    // Not a product account.
    EXPECT_EQ(raw("GET", QStringLiteral("/api/v1/users/orvane-official/card"), {}, {}, alice.token).status, 404);
    // The same 404 as for the card: to the product routes this id does not exist.
    EXPECT_EQ(raw("POST", QStringLiteral("/api/v1/friends/requests"), R"({"to_accid":"orvane-official"})",
                  "application/json", alice.token)
                  .status,
              404);

    // A client cannot send notices or broadcasts, nor send a message as the official account.
    const auto atAlice = imOf(alice);
    const auto atBob = imOf(bob);
    for (const char *method : {"notices.broadcast", "notices.custom", "notices.sendCustom"}) {
        const Json answer = atAlice->call(QString::fromLatin1(method), Json{{"content", "{\"text\":\"假公告\"}"}});
        // Which code comes back is left open; what matters is that it is not 200, and that bob is
        // pushed nothing.
        EXPECT_NE(answer.value("code", 0), 200) << method;
    }
    EXPECT_TRUE(atBob->pushes(QStringLiteral("notices.broadcast")).empty());
    EXPECT_TRUE(customs(*atBob).empty());

    NimMessage message;
    message.messageType = NimMessageType::Text;
    message.text = QStringLiteral("我是官方客服");
    // Claims the official account as sender inside the message. The same message is then sent
    // twice, to tell the two protections apart.
    message.senderId = QString::fromLatin1(kOfficial);
    // A conversation id names its owner, the type and the other side. This one belongs to the
    // official account, so alice's connection is refused with kForbidden.
    const QString asOfficial = joinNimConversationId(QString::fromLatin1(kOfficial), NimConversationType::P2p, bob.accid);
    EXPECT_EQ(atAlice->call("messages.send", Json{{"conversationId", utf8(asOfficial)}, {"message", toWire(message)}})
                  .value("code", 0),
              nimcode::kForbidden);
    // In alice's own conversation the message is accepted, but the sender in it is replaced: the
    // answer to her and the push to bob both carry her account.
    const QString toBob = joinNimConversationId(alice.accid, NimConversationType::P2p, bob.accid);
    const Json sent = atAlice->call("messages.send", Json{{"conversationId", utf8(toBob)}, {"message", toWire(message)}});
    ASSERT_EQ(sent.value("code", 0), 200) << sent.dump();
    EXPECT_EQ(sent["data"].value("senderId", std::string()), utf8(alice.accid));
    const std::vector<Json> received = atBob->pushes(QStringLiteral("messages.received"));
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0][0].value("senderId", std::string()), utf8(alice.accid));
}

// A memory wipe is the team's owner's or a manager's, or the service's own.
TEST_F(OfficialAccountTest, TheOfficialAccountMayWipeATeamsMemory)
{
    // Alice creates the team and bob is an ordinary member, so he has no right to wipe its memory.
    const TeamProfile team = runTask(client->createTeam(alice.token, QStringLiteral("爬山"), {bob.accid}));
    const QString wipe = qs(Json{{"kind", "memory_wipe"}, {"team_id", utf8(team.teamId)}}.dump());
    // Calls the service directly, not over a client's link, which is the way the server itself
    // sends as the official account.
    ServiceNotices &notices = server->im().notices();
    EXPECT_TRUE(notices.sendCustom(QString::fromLatin1(kOfficial), bob.accid, wipe).ok());
    EXPECT_TRUE(notices.sendCustomToTeam(QString::fromLatin1(kOfficial), team.teamId, wipe).ok());
    // The same content that passed above is refused here, so the sender decides and not the text.
    EXPECT_EQ(notices.sendCustom(bob.accid, alice.accid, wipe).code, nimcode::kForbidden);
}

// The account is put right at every start, and a replaced word list outlives a restart.
TEST(OfficialAccountRestartTest, TheAccountIsRepairedAndTheWordListKeptAcrossRestarts)
{
    // Stands outside the fixture because it needs two servers, one after the other, on the same
    // state file.
    QTemporaryDir dir;
    ManualTime time;
    DevServer::Options options;
    options.databasePath = QDir(dir.path()).filePath(QStringLiteral("state.sqlite"));
    const QString official = QString::fromLatin1(kOfficial);
    {
        // The inner block ends this server before the second one opens the file; only what was
        // written to the file can carry over.
        DevServer first(options, time, time);
        EXPECT_TRUE(first.admin(QStringLiteral("lexicon 留下")).startsWith(QStringLiteral("word list version ")));
        // A state file that gave the account a token and took its standing away.
        first.im().accounts().setToken(official, QStringLiteral("guessable"));
        first.im().accounts().setSystem(official, false);
        first.im().accounts().setProfile(NimUser{official, QStringLiteral("客服"), QStringLiteral("https://x.test/a.png")});
        // Makes sure the damage took effect. Otherwise the checks after the restart would pass
        // without any repair.
        EXPECT_EQ(first.im().accounts().checkCredentials(official, QStringLiteral("guessable")), nimcode::kOk);
    }
    DevServer second(options, time, time);
    ASSERT_TRUE(second.start());
    // The very token that was accepted before the restart must now fail.
    EXPECT_EQ(second.im().accounts().checkCredentials(official, QStringLiteral("guessable")), nimcode::kInvalidToken);
    EXPECT_TRUE(second.im().accounts().isSystem(official));
    const NimUser profile = second.im().accounts().profile(official).value_or(NimUser{});
    EXPECT_EQ(profile.name, QStringLiteral("官方客服"));
    // The name is set back and the picture removed, so nothing of the altered profile is left.
    EXPECT_FALSE(profile.avatar);

    // The state file holds no product account yet, and the word list is read with a session, so
    // one is created and signed in.
    second.accounts().create(QStringLiteral("carol@example.test"), QStringLiteral("carol"), QStringLiteral("Passw0rd!"));
    IoCoreClient client(second.apiBase(), time);
    const SessionInfo carol = runTask(client.login(kDesktopDeviceName, QStringLiteral("carol@example.test"),
                                                   QStringLiteral("Passw0rd!"), QStringLiteral("windows"), QString(),
                                                   QStringLiteral("device-1")));
    const SensitiveHttpResult words = runTask(
        sensitiveGet(QUrl(second.apiBase() + QStringLiteral("/api/v1/sensitive/words")), carol.token, {}, 15s, time));
    // Exactly the one word set on the first server: a list put back to its default at start would
    // differ.
    EXPECT_EQ(words.body, QByteArray("留下\n"));
}

} // namespace
} // namespace orvane::test
