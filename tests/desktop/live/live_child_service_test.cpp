/*
 * Asks the main window's side for sends and snapshots the way a separate chat window does, through
 * a handler slot that the live home connects to. The fixture owns the slot, so it can be asked
 * before the home starts, after it stops and even after it is destroyed. Each request is JSON with
 * a window id and perhaps a text, and is answered with ok or with an error text meant for the
 * user. The tests check that answer together with the requests that reached the server and the
 * rows of the home, so a refusal is also shown to have sent nothing.
 */
#include "core/transport/network_link.h"
#include "desktop/child/dsk_child_serve.h"
#include "desktop/child/dsk_child_slot.h"
#include "im/session/nim_conversation_ids.h"
#include "im/session/nim_session.h"
#include "imsdk_service/im_service_side.h"
#include "imsdk_service/service_rules.h"
#include "imsdk_standin/standin_nim_sdk.h"
#include "live_home_fixture.h"
#include "sensitive/aho_corasick.h"
#include "sensitive/sensitive_lexicon.h"

#include <gtest/gtest.h>

namespace orvane::test {
namespace {

// The message of ov3 is an hour newer than that of ov2, which puts ov3 first until something is
// sent to ov2.
const QByteArray kChildOv2 = R"({"id":7,"conv_type":"p2p","peer":{"accid":"ov2"},"last":{"body":"a","at":"2026-03-07T10:00:00Z"}})";
const QByteArray kChildOv3 = R"({"id":8,"conv_type":"p2p","peer":{"accid":"ov3"},"last":{"body":"b","at":"2026-03-07T11:00:00Z"}})";
const QByteArray kLockedTeam = R"({"id":6,"conv_type":"team","peer":{"team_id":"41","name":"封","status":"banned"}})";
const QString kSendOv2 = QStringLiteral("POST /api/v1/conversations/7/messages");

// An IM session whose sign-in waits until the test lets it through; counts the uses of its SDK.
class HeldNimSession final : public NimSession
{
public:
    explicit HeldNimSession(ManualTime &time) : sdk_(std::make_shared<ImServiceSide>(QStringLiteral("k"), time, permissiveServiceRules()), time), ids_(sdk_) {}

    QCoro::Task<void> ensureLoggedIn(QString, QString, std::shared_ptr<CoreClient>, std::optional<int>, bool) override
    {
        // A copy that shares its state with the member, as settling signedIn is what lets this
        // wait go on.
        OneShot gate = signedIn;
        co_await gate;
    }
    QCoro::Task<void> logout() override { co_return; }
    QCoro::Task<void> logoutAndForgetToken(QString) override { co_return; }
    std::optional<QString> signedInAccount() const override { return std::nullopt; }
    bool offlineMode() const override { return false; }
    bool initialised() const override { return true; }
    NimSdk &sdk() override
    {
        // Counts each time the SDK is asked for, whatever is then done with it, so an unchanged
        // count means that nobody reached for it.
        ++sdkUses;
        return sdk_;
    }
    SdkNimConversationIdSource &conversationIds() override { return ids_; }

    OneShot signedIn;
    int sdkUses = 0;

private:
    // Declared before ids_, which is built from it: members are initialised in the order of
    // declaration.
    StandInNimSdk sdk_;
    SdkNimConversationIdSource ids_;
};

// The live home behind the engine's child handler slot, asked as a child window asks.
class ChildServiceTest : public LiveActionsFixture
{
protected:
    ChildServiceTest()
    {
        // Has to be set before the home is started, since tests reach the home only through this
        // slot.
        deps.childSlot = slot;
        server.on(kSendOv2, [](const RecordedRequest &request) {
            const Json body = Json::parse(request.body.toStdString());
            Json sent = Json::object();
            sent["id"] = 77;
            sent["sender_accid"] = "ov1";
            // The reply repeats the client id and text of the request, so it belongs to the very
            // message that was sent.
            sent["client_msg_id"] = body["client_msg_id"];
            sent["body"] = body["text"];
            return FakeReply::ok(QByteArray::fromStdString(sent.dump()));
        });
    }

    // "ok", or the refusal's text.
    QString ask(const QString &method, const QString &windowId, const QString &text = {})
    {
        Json arguments = Json::object();
        arguments["windowId"] = utf8(windowId);
        // The default argument is a null string and leaves the field out, as a snapshot needs; an
        // empty but non-null text would still be sent.
        if (!text.isNull())
            arguments["text"] = utf8(text);
        const Json answer = runTask(slot->dispatch(method, arguments));
        // An answer without ok counts as a refusal, and a refusal without an error text throws
        // here.
        return answer.value("ok", false) ? QStringLiteral("ok") : jsonText(answer.at("error"));
    }
    // A chat window's id is "chat:" followed by the row key, as in "chat:p:ov2".
    QString send(const QString &key, const QString &text) { return ask(kDskChildSend, QStringLiteral("chat:") + key, text); }

    std::shared_ptr<DskChildHandlerSlot> slot = std::make_shared<DskChildHandlerSlot>();
};

TEST_F(ChildServiceTest, TheMainSideAnswersEveryRequestOrSaysWhyNot)
{
    const QString notConnected = QStringLiteral("主窗还没有接上独立窗");
    EXPECT_EQ(send(QStringLiteral("p:ov2"), QStringLiteral("早")), notConnected) << "before the live home starts";

    DskLiveHome &live = startHome(kChildOv2);
    // Makes the snapshot case below fail while sends to the same conversation still work.
    server.on(QStringLiteral("GET /api/v1/conversations/7/messages"), FakeReply::json(500, "{}"));
    struct Case
    {
        const char *name;
        QString method;
        QString windowId;
        QString text;
        QString answer;
    };
    const QString limit = QStringLiteral("文本消息上限 5000 字符");
    // The limit counts the text before trimming: 4990 letters and 20 blanks make 5010 units and
    // are refused, although 4990 would be left. Exactly 5000 passes and 5001 does not.
    const QList<Case> cases{
        {"not a chat window", kDskChildSend, QStringLiteral("main"), QStringLiteral("x"), QStringLiteral("没有指明是哪个会话")},
        {"no such row", kDskChildSend, QStringLiteral("chat:p:zz"), QStringLiteral("x"), QStringLiteral("主窗里没有这个会话")},
        {"the history read fails", kDskChildSnapshot, QStringLiteral("chat:p:ov2"), QString(), QStringLiteral("消息没有取到")},
        {"5000 units", kDskChildSend, QStringLiteral("chat:p:ov2"), QString(5000, QLatin1Char('a')), QStringLiteral("ok")},
        {"5001 units", kDskChildSend, QStringLiteral("chat:p:ov2"), QString(5001, QLatin1Char('a')), limit},
        {"4990 units and 20 blanks", kDskChildSend, QStringLiteral("chat:p:ov2"),
         QString(4990, QLatin1Char('a')) + QString(20, QLatin1Char(' ')), limit},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ask(c.method, c.windowId, c.text), c.answer);
    }
    EXPECT_EQ(server.count(kSendOv2), 1) << "only the text within the limit went out";

    // Takes the place of the echoing reply, so this send passes the local checks and fails at the
    // server.
    server.on(kSendOv2, FakeReply::json(500, "{}"));
    EXPECT_EQ(send(QStringLiteral("p:ov2"), QStringLiteral("再来")), QStringLiteral("没有发出去"));

    live.stop();
    EXPECT_EQ(send(QStringLiteral("p:ov2"), QStringLiteral("晚")), notConnected) << "after it ended";
}

TEST_F(ChildServiceTest, AChildsTextMeetsTheChatPagesChecks)
{
    const auto lexicon = std::make_shared<const SensitiveLexicon>(AhoCorasick::build({QStringLiteral("违禁")}),
                                                                  QStringLiteral("v1"));
    // Supplied before the home starts, as a function that hands out the shared lexicon.
    deps.sensitiveWords = [lexicon] { return lexicon; };
    startHome(kChildOv2 + "," + kLockedTeam);

    EXPECT_EQ(send(QStringLiteral("p:ov2"), QStringLiteral("这是违禁词")), kSensitiveBlockedMessage());
    EXPECT_EQ(send(QStringLiteral("t:41"), QStringLiteral("你好")), QStringLiteral("该群已被管理员封禁，成员无法发言"));
    // The hold acts on the link that networkLink() returns, not on a fixture member, so the test
    // has to release it itself.
    networkLink().holdSend();
    EXPECT_EQ(send(QStringLiteral("p:ov2"), QStringLiteral("你好")), QStringLiteral("当前无网络"));
    networkLink().releaseSend();
    // Counted before the last send: the three refusals above made no request.
    EXPECT_EQ(server.count(kSendOv2), 0);
    EXPECT_EQ(send(QStringLiteral("p:ov2"), QStringLiteral("你好")), QStringLiteral("ok"));
}

TEST_F(ChildServiceTest, OfflineAChildIsRefusedSendingAndCannotOpenARowWithoutServerId)
{
    // A friend without a conversation gets a row that has no server id. Showing its messages would
    // first need a POST to open it, which is not tried offline.
    server.on(kFriends, FakeReply::ok(R"({"items":[{"accid":"ov9","nickname":"九"}],"has_more":false})"));
    args.offline = true;
    startHome(kChildOv2);
    EXPECT_EQ(send(QStringLiteral("p:ov2"), QStringLiteral("你好")), QStringLiteral("当前无网络"));
    EXPECT_EQ(ask(kDskChildSnapshot, QStringLiteral("chat:p:ov9")), QStringLiteral("这个会话还打不开，看不到消息"));
    EXPECT_EQ(server.count(QStringLiteral("POST /api/v1/conversations")), 0);
    EXPECT_EQ(server.count(kSendOv2), 0);
}

TEST_F(ChildServiceTest, AFriendsSnapshotOpensTheServerConversationInPlaceOfThePlaceholder)
{
    server.on(kFriends, FakeReply::ok(R"({"items":[{"accid":"ov9","nickname":"九"}],"has_more":false})"));
    server.on(QStringLiteral("POST /api/v1/conversations"),
              FakeReply::ok(R"({"id":12,"conv_type":"p2p","peer":{"accid":"ov9","nickname":"九"}})"));
    server.on(QStringLiteral("GET /api/v1/conversations/12/messages"),
              FakeReply::ok(R"({"items":[{"id":1,"sender_accid":"ov9","client_msg_id":"m1","body":"在吗"}],"has_more":false})"));
    DskLiveHome &live = startHome(kChildOv2);
    ASSERT_EQ(keys(), (QStringList{"p:ov2", "p:ov9"}));
    // An id of 0 marks the placeholder row, which the server does not know yet.
    ASSERT_EQ(live.rows().at(1)->id, 0);

    Json arguments = Json::object();
    arguments["windowId"] = "chat:p:ov9";
    const Json answer = runTask(slot->dispatch(kDskChildSnapshot, arguments));
    ASSERT_TRUE(answer.value("ok", false)) << answer.dump();
    ASSERT_EQ(answer.at("lines").size(), 1u);
    EXPECT_EQ(jsonText(answer.at("lines").at(0).at("text")), QStringLiteral("在吗"));
    // The keys and their order are unchanged while the id goes from 0 to 12: the opened
    // conversation replaced the placeholder instead of being added beside it.
    EXPECT_EQ(keys(), (QStringList{"p:ov2", "p:ov9"}));
    EXPECT_EQ(live.rows().at(1)->id, 12);
}

TEST_F(ChildServiceTest, ASentTextMovesItsRowUpWithTheTextAsPreview)
{
    DskLiveHome &live = startHome(kChildOv2 + "," + kChildOv3);
    ASSERT_EQ(keys(), (QStringList{"p:ov3", "p:ov2"}));
    EXPECT_EQ(send(QStringLiteral("p:ov2"), QStringLiteral("  新消息 ")), QStringLiteral("ok"));
    EXPECT_EQ(keys(), (QStringList{"p:ov2", "p:ov3"}));
    // The preview holds the trimmed text, without the blanks around it in the request.
    EXPECT_EQ(live.rows().front()->lastBody, QStringLiteral("新消息"));
    // The time comes from the local clock, as the server's reply carries none.
    EXPECT_EQ(live.rows().front()->lastAt, time.nowMicros());
}

TEST_F(ChildServiceTest, ALiveHomeGoneDuringTheImSignInOfADirectSendSendsNothing)
{
    auto nim = std::make_shared<HeldNimSession>(time);
    args.nim = nim;
    // Sends the text straight through the IM service, which brings the held sign-in into the path.
    deps.directText = [](bool) { return true; };
    startHome(kChildOv2);
    Json arguments = Json::object();
    arguments["windowId"] = "chat:p:ov2";
    arguments["text"] = "早";
    // The task starts running at the call and stops at the held sign-in. It is kept, not awaited,
    // so the home can be destroyed in between.
    QCoro::Task<Json> asking = slot->dispatch(kDskChildSend, arguments);

    home.reset(); // signed out while the IM sign-in runs
    // Taken after the home is gone, so uses during its start and teardown do not count.
    const int sdkUsesBefore = nim->sdkUses;
    nim->signedIn.settle();
    const Json answer = runTask(std::move(asking));
    // The default of true makes an answer without ok fail the test.
    EXPECT_FALSE(answer.value("ok", true));
    EXPECT_EQ(nim->sdkUses, sdkUsesBefore) << "nothing goes to the IM service once the sign-in is back";
    // The server route is not used as a fallback either.
    EXPECT_EQ(server.count(kSendOv2), 0);
}

} // namespace
} // namespace orvane::test
