/*
 * Drives text sends through a ChatPageState against a fake HTTP server, from the composer to the
 * bubble and the snack. A test first sets the send route's reply, then openPage builds the page
 * and waits for its first load, and sendTyped fills the composer and runs one send to its end. The
 * outcome is read from four places: the server's request count, the message list, the composer
 * text and the two snack spies. The last page test builds its page by hand, because it needs a
 * send that starts before the history has landed.
 */
#include "chat_page_fixture.h"
#include "core/base/json_in.h"
#include "run_task.h"
#include "sensitive/aho_corasick.h"
#include "sensitive/sensitive_lexicon.h"

#include <QRegularExpression>
#include <QSignalSpy>

namespace orvane::test {
namespace {

// Method and path in one string, the form the server registers and counts by. The retry test
// compares the two parts separately and the loading test spells the route out again, so a change
// here has to be made in both.
const QString kSendRoute = QStringLiteral("POST /api/v1/conversations/7/messages");

// The product server's answer to a text post: the stored message under the client's id.
FakeReply sendStored(const RecordedRequest &request, qint64 id)
{
    // A body that does not parse still gets a reply, with an empty client id and text, so the
    // mistake shows in a test's checks and not as a crash in the handler.
    const std::optional<Json> body = parseJsonIn(request.body);
    const QString clientId = body ? jsonText(body->value("client_msg_id", Json())) : QString();
    const QString text = body ? jsonText(body->value("text", Json())) : QString();
    Json reply = Json::object();
    reply["id"] = id;
    // The id goes back as it came, since it ties the stored message to the bubble that is already
    // on the page.
    reply["client_msg_id"] = utf8(clientId);
    reply["sender_accid"] = "ov1";
    reply["body"] = utf8(text);
    reply["sent_at"] = "2024-03-07T08:01:00Z";
    reply["status"] = "sent";
    // Made to differ from the plain id: message 21 gets "2100", so one cannot pass for the other.
    reply["server_msg_id"] = utf8(QString::number(id * 100));
    return FakeReply::ok(QByteArray::fromStdString(reply.dump()));
}

class ChatSendRoadTest : public ChatPageTest
{
protected:
    // Every test starts with an empty history. The route can be set again later, as the poll test
    // does to bring in a message after the load.
    ChatSendRoadTest() { server.on(kChatPageRoute, FakeReply::ok(chatPage({}, false))); }

    // Direct sending is switched off so that texts go out over the HTTP route the tests count. The
    // spies are attached before initState so that a snack shown during the load is recorded too. A
    // second call replaces both spies, and the snack counts then belong to the newer page alone.
    std::unique_ptr<ChatPageState> openPage(ChatPageParams p, std::shared_ptr<const SensitiveLexicon> lexicon = {})
    {
        ChatPageServices s = services();
        s.directSend = false;
        s.sensitiveLexicon = [lexicon] { return lexicon; };
        auto state = std::make_unique<ChatPageState>(std::move(p), std::move(s));
        snacks = std::make_unique<QSignalSpy>(state.get(), &ChatPageState::snack);
        shortSnacks = std::make_unique<QSignalSpy>(state.get(), &ChatPageState::snackFor);
        state->initState();
        waitLoaded(*state);
        // Polling marks the end of the first load; without this wait a test's send could overlap
        // with it.
        EXPECT_TRUE(spinUntil([&] { return state->polling(); })) << "the first load has ended";
        return state;
    }
    std::unique_ptr<ChatPageState> openPage() { return openPage(params(personRow())); }

    // Returns only once the send has finished. Tests that look at the page during a send call
    // setInput and send themselves.
    void sendTyped(ChatPageState &state, const QString &text)
    {
        state.setInput(text);
        runTask(state.send());
    }
    // Reads the snack signal alone; what goes out through snackFor is counted in shortSnacks.
    QStringList snackTexts() const
    {
        QStringList texts;
        for (const QList<QVariant> &call : *snacks)
            texts.append(call.at(0).toString());
        return texts;
    }
    static QStringList statusesOf(const ChatPageState &state)
    {
        QStringList statuses;
        for (const SharedChatMessage &message : state.messages())
            statuses.append(message->status);
        return statuses;
    }

    // Both spies are null until openPage has run.
    std::unique_ptr<QSignalSpy> snacks;
    std::unique_ptr<QSignalSpy> shortSnacks;
    // The first message stored through this counter gets id 21, the next 22.
    qint64 nextId = 21;
};

TEST_F(ChatSendRoadTest, TheLimitCountsUtf16UnitsAsTypedBeforeTrimming)
{
    server.on(kSendRoute, [this](const RecordedRequest &r) { return sendStored(r, nextId++); });
    auto state = openPage();
    sendTyped(*state, QString(5000, QLatin1Char('a')));
    EXPECT_EQ(server.count(kSendRoute), 1) << "exactly 5000 units pass";
    sendTyped(*state, QString(5001, QLatin1Char('a')));
    // 4999 letters and two blanks make 5001 units as typed but 4999 once trimmed, so a refusal
    // here proves that the count comes before the trim.
    sendTyped(*state, QString(4999, QLatin1Char('a')) + QStringLiteral("  "));
    EXPECT_EQ(server.count(kSendRoute), 1);
    EXPECT_EQ(snackTexts(), (QStringList{QStringLiteral("文本消息上限 5000 字符"), QStringLiteral("文本消息上限 5000 字符")}));
    // 4999 + 2: the trailing blanks are kept along with the rest of the refused text.
    EXPECT_EQ(state->input().size(), 5001) << "a refused text stays in the composer";

    sendTyped(*state, QStringLiteral("   "));
    EXPECT_EQ(server.count(kSendRoute), 1);
    EXPECT_EQ(state->input(), QStringLiteral("   ")) << "blanks only: nothing happens";
}

TEST_F(ChatSendRoadTest, WithoutALexiconEveryTextPassesAndAMatchIsRefusedAndKept)
{
    server.on(kSendRoute, [this](const RecordedRequest &r) { return sendStored(r, nextId++); });
    auto open = openPage();
    sendTyped(*open, QStringLiteral("这里有坏词"));
    EXPECT_EQ(server.count(kSendRoute), 1) << "no lexicon: fail open";
    // Only the page goes. The server keeps its count, so the 1 expected after the second page's
    // send is still this page's request.
    open.reset();

    // The lexicon holds one word and the text sent has it at the end of a longer sentence, so a
    // match inside the text is enough to refuse it.
    auto lexicon = std::make_shared<const SensitiveLexicon>(AhoCorasick::build({QStringLiteral("坏词")}),
                                                            QStringLiteral("v1"));
    auto state = openPage(params(personRow()), lexicon);
    sendTyped(*state, QStringLiteral("这里有坏词"));
    EXPECT_EQ(server.count(kSendRoute), 1);
    EXPECT_EQ(snackTexts(), QStringList{kSensitiveBlockedMessage()});
    EXPECT_EQ(state->input(), QStringLiteral("这里有坏词"));
    EXPECT_TRUE(state->messages().isEmpty());
}

TEST_F(ChatSendRoadTest, AHeldLinkSaysSoAndStagesNothing)
{
    ChatPageParams p = params(personRow());
    // The link goes down before the page opens, and the send stops before any request. Compare the
    // transport failures below, where the request is tried, a failed bubble stays and the composer
    // is emptied.
    link.setOffline(true);
    auto state = openPage(p);
    sendTyped(*state, QStringLiteral("在吗"));
    EXPECT_EQ(snackTexts(), QStringList{QStringLiteral("当前无网络")});
    EXPECT_TRUE(state->messages().isEmpty());
    EXPECT_EQ(server.count(kSendRoute), 0);
    EXPECT_EQ(state->input(), QStringLiteral("在吗"));
}

TEST_F(ChatSendRoadTest, AMuteRefusalLeavesNoBubbleAndGivesTextAndQuoteBack)
{
    server.on(kSendRoute, FakeReply::json(403, R"({"code":403,"msg":"你已被禁言"})"));
    auto state = openPage();
    ChatMessage quoted;
    quoted.id = 3;
    quoted.clientMsgId = QStringLiteral("c3");
    quoted.senderAccid = QStringLiteral("ov2");
    quoted.body = QStringLiteral("被引用的话");
    state->quoteMessage(quoted);
    // Makes sure the quote was there before the send; otherwise the check after it would blame the
    // refusal for a quote that was never set.
    ASSERT_TRUE(state->pendingQuote().has_value());
    sendTyped(*state, QStringLiteral("回一句"));
    EXPECT_TRUE(state->messages().isEmpty());
    EXPECT_EQ(state->input(), QStringLiteral("回一句"));
    EXPECT_TRUE(state->pendingQuote().has_value());
    // The page words the refusal itself: the snack is longer than the msg in the reply.
    EXPECT_EQ(snackTexts(), QStringList{QStringLiteral("你已被禁言，暂时无法发言")});
    EXPECT_FALSE(state->sending());
}

TEST_F(ChatSendRoadTest, TwoTransportFailuresLeaveTwoFailedBubblesAndOneSnack)
{
    server.on(kSendRoute, FakeReply::close());
    auto state = openPage();
    sendTyped(*state, QStringLiteral("一"));
    sendTyped(*state, QStringLiteral("二"));
    EXPECT_EQ(statusesOf(*state), (QStringList{QStringLiteral("failed"), QStringLiteral("failed")}));
    // Two sends failed, yet the notice came once: the second failure adds its bubble but no
    // further snack.
    EXPECT_EQ(shortSnacks->count(), 1);
    EXPECT_EQ(shortSnacks->at(0).at(0).toString(), QStringLiteral("当前无网络"));
    // A broken connection is told through snackFor, while the 500 answer in the retry test comes
    // through snack.
    EXPECT_TRUE(snacks->isEmpty());
    EXPECT_TRUE(state->input().isEmpty()) << "the failed bubble holds the text";
}

TEST_F(ChatSendRoadTest, TextTypedDuringTheSendSurvivesItAndTheSentCopyReplacesThePending)
{
    server.on(kSendRoute, [this](const RecordedRequest &r) {
        FakeReply reply = sendStored(r, nextId++);
        // Holds the answer back long enough to type into the composer while the send is still
        // open.
        reply.delay = std::chrono::milliseconds(150);
        return reply;
    });
    auto state = openPage();
    state->setInput(QStringLiteral("第一句"));
    // The task runs by itself up to its first wait, so the bubble and the emptied composer can be
    // checked before the event loop turns again.
    auto sending = state->send();
    ASSERT_EQ(statusesOf(*state), QStringList{QStringLiteral("pending")}) << "shown before any wait";
    EXPECT_TRUE(state->input().isEmpty());
    state->setInput(QStringLiteral("还没打完"));
    runTask(std::move(sending));
    EXPECT_EQ(state->input(), QStringLiteral("还没打完"));
    // One message, not two: the stored copy took the place of the pending one.
    ASSERT_EQ(state->messages().size(), 1);
    EXPECT_EQ(state->messages().at(0)->status, QStringLiteral("sent"));
    EXPECT_EQ(state->messages().at(0)->id, 21);
    EXPECT_EQ(state->messages().at(0)->body, QStringLiteral("第一句"));
}

TEST_F(ChatSendRoadTest, AMessageThePollAlreadyBroughtShowsOnce)
{
    server.on(kSendRoute, [](const RecordedRequest &r) {
        FakeReply reply = sendStored(r, 21);
        reply.delay = std::chrono::milliseconds(150);
        return reply;
    });
    auto state = openPage();
    state->setInput(QStringLiteral("快来"));
    auto sending = state->send();
    // The page makes this id up during the send, so it has to be read from the pending bubble
    // before the polled row can carry it.
    const QString clientId = state->messages().at(0)->clientMsgId;
    server.on(kChatPageRoute,
              FakeReply::ok(chatPage({QStringLiteral(R"({"id":21,"client_msg_id":"%1","sender_accid":"ov1",)"
                                                     R"("body":"快来","sent_at":"2024-03-07T08:01:00Z"})")
                                          .arg(clientId)
                                          .toUtf8()},
                                     false)));
    // The poll runs while the send's answer is still delayed, so the same message comes first from
    // the history and then as the reply, both times with id 21.
    pollPass(*state);
    runTask(std::move(sending));
    int shown = 0;
    for (const SharedChatMessage &message : state->messages())
        shown += message->clientMsgId == clientId ? 1 : 0;
    EXPECT_EQ(shown, 1);
}

TEST_F(ChatSendRoadTest, AFailedBubblesRetrySendsOnceWithItsOwnId)
{
    server.on(kSendRoute, QList<FakeReply>{FakeReply::json(500, R"({"code":500,"msg":"服务器开小差了"})")});
    auto state = openPage();
    sendTyped(*state, QStringLiteral("重试我"));
    ASSERT_EQ(statusesOf(*state), QStringList{QStringLiteral("failed")});
    EXPECT_EQ(snacks->count(), 1);
    // Kept apart from the list, because the retry changes the list and the id is compared
    // afterwards.
    const SharedChatMessage failed = state->messages().at(0);

    server.on(kSendRoute, [this](const RecordedRequest &r) { return sendStored(r, nextId++); });
    state->setInput(QStringLiteral("别动我"));
    state->hooks().retryFailed(failed);
    // The hook is not awaited, so the end of the retry is read from sending().
    ASSERT_TRUE(spinUntil([&] { return !state->sending(); }));
    EXPECT_EQ(server.count(kSendRoute), 2);
    QStringList ids;
    for (const RecordedRequest &request : server.requests()) {
        if (request.method == "POST" && request.path == QLatin1String("/api/v1/conversations/7/messages")) {
            const std::optional<Json> body = parseJsonIn(request.body);
            ids.append(body ? jsonText(body->value("client_msg_id", Json())) : QString());
        }
    }
    // The same id twice: the retry repeats the first message under its own id and does not make a
    // new one.
    EXPECT_EQ(ids, (QStringList{failed->clientMsgId, failed->clientMsgId}));
    ASSERT_EQ(state->messages().size(), 1);
    EXPECT_EQ(state->messages().at(0)->status, QStringLiteral("sent"));
    EXPECT_EQ(state->input(), QStringLiteral("别动我")) << "a retry leaves the composer alone";
}

TEST(ChatClientId, IsTheLetterTheMicrosecondsAndSixDigits)
{
    const QString id = ChatPageState::newClientId();
    // That is 23 characters in all. A Unix time in microseconds keeps to 16 digits until the year
    // 2286.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^c[0-9]{16}[0-9]{6}$")).match(id).hasMatch()) << id.toStdString();
    // Two ids made within the same microsecond can differ only in their last six digits.
    EXPECT_NE(ChatPageState::newClientId(), ChatPageState::newClientId());
}

} // namespace
} // namespace orvane::test

namespace orvane::test {
namespace {

// A text sent while the page still loads keeps its bubble when the first page of history lands:
// a failed one stays with its retry, never dropped with the list it was added to.
TEST_F(ChatPageTest, ATextSentWhileThePageLoadsKeepsItsBubbleWhenTheHistoryLands)
{
    FakeReply page = FakeReply::ok(chatPage({chatItem(1, "c1", "早", 1)}, false));
    // The history answers 400 ms late, so the send below starts while the page is still loading.
    page.delay = std::chrono::milliseconds(400);
    server.on(kChatPageRoute, page);
    server.on(QStringLiteral("POST /api/v1/conversations/7/messages"), FakeReply::json(500, R"({"code":500,"msg":"busy"})"));
    ChatPageServices s = services();
    s.directSend = false;
    auto state = std::make_unique<ChatPageState>(params(personRow()), std::move(s));
    state->initState();
    state->setInput(QStringLiteral("还在加载时发的"));
    runTask(state->send());
    ASSERT_EQ(server.count(kChatPageRoute), 1);
    // The wait's own result is not checked; if the history never lands, the comparison below fails
    // on the missing row.
    spinUntil([&] { return state->messages().size() >= 2; }, std::chrono::seconds(3));
    QStringList shown;
    for (const SharedChatMessage &message : state->messages())
        shown.append(message->body + QLatin1Char('|') + message->status);
    // The history goes in front of the failed bubble, although it arrived later.
    EXPECT_EQ(shown, (QStringList{QStringLiteral("早|sent"), QStringLiteral("还在加载时发的|failed")}));
}

} // namespace
} // namespace orvane::test
