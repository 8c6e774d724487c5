/*
 * Runs IoCoreClient's conversation calls against a scripted FakeServer and checks both directions:
 * the path, query and body the server received, and the records the client built from the reply. A
 * test registers its replies under a "METHOD path" key first, then drives the returned task to its
 * end with runTask, and then reads the recorded request. The search test needs no server and hands
 * its JSON straight to the parser.
 */
#include "core/transport/core_exception.h"
#include "core/api/io_core_client.h"
#include "core/base/json_read.h"

#include "fake_server.h"
#include "run_task.h"

#include <gtest/gtest.h>

namespace orvane {
namespace {

using test::FakeReply;
using test::runTask;

// gtest builds a new fixture for each test, so scripted replies and request counts start from
// nothing every time.
class ConversationEndpoints : public ::testing::Test
{
protected:
    // Must stay declared before the client, whose initialiser reads baseUrl(); members are
    // initialised in declaration order.
    test::FakeServer server;
    IoCoreClient client{server.baseUrl()};
    const QString token = QStringLiteral("tok");

    // Comparing its dump() also pins the order of the keys, because Json keeps them as they were
    // written.
    Json lastBody() const { return Json::parse(server.last().body.toStdString()); }
};

TEST_F(ConversationEndpoints, ListSkipsNonObjectItemsAndToleratesAMissingList)
{
    // A list of replies is used up one per call, so each of the three calls below meets its own
    // shape of "items".
    server.on(QStringLiteral("GET /api/v1/conversations"),
              QList<FakeReply>{FakeReply::ok(R"({"items":[{"id":1},3,null,{"id":2}]})"),
                               FakeReply::ok(R"({"items":{"id":1}})"), FakeReply::ok(R"({"items":[{"name":"x"}]})")});
    const auto rows = runTask(client.listConversations(token));
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0].id, 1);
    EXPECT_EQ(rows[1].id, 2);
    // Here "items" is an object instead of a list, which reads as no rows.
    EXPECT_TRUE(runTask(client.listConversations(token)).isEmpty());
    // One object without an id fails the whole call, and not as a server failure.
    EXPECT_THROW(runTask(client.listConversations(token)), JsonParseError);
}

TEST_F(ConversationEndpoints, MessagePagesSendOnlyTheGivenPaging)
{
    server.on(QStringLiteral("GET /api/v1/conversations/5/messages"), FakeReply::ok(R"({"items":[],"has_more":true})"));
    EXPECT_TRUE(runTask(client.listMessages(token, 5, std::nullopt, std::nullopt, std::nullopt)).hasMore);
    EXPECT_TRUE(server.last().rawQuery.isEmpty());
    // The absent middle argument leaves no trace in the query, not even an empty key.
    runTask(client.listMessages(token, 5, 120, std::nullopt, 30));
    EXPECT_EQ(server.last().rawQuery, QStringLiteral("before_id=120&limit=30"));
}

TEST_F(ConversationEndpoints, SendMessageBodiesAndFallbacks)
{
    // The reply holds nothing but an id, so the body and client id checked below must come from
    // the request.
    server.on(QStringLiteral("POST /api/v1/conversations/9/messages"), FakeReply::ok(R"({"id":77})"));
    SendMessageOptions text;
    text.text = QStringLiteral("你好");
    const ChatMessage sent = runTask(client.sendMessage(token, QStringLiteral("c-1"), 9, QStringLiteral("text"), text));
    EXPECT_EQ(lastBody().dump(), R"({"client_msg_id":"c-1","kind":"text","text":"你好"})");
    EXPECT_EQ(sent.body, QStringLiteral("你好"));
    EXPECT_EQ(sent.clientMsgId, QStringLiteral("c-1"));

    SendMessageOptions image;
    image.delivered = true;
    // A server id of blanks counts as absent: its key must not be sent.
    image.serverMsgId = QStringLiteral("   ");
    image.media = ChatMedia{QStringLiteral("https://f.example/a.png"), QStringLiteral("a.png"), 10, QStringLiteral("png"),
                            QStringLiteral("m"), 2, 3};
    runTask(client.sendMessage(token, QStringLiteral("c-2"), 9, QStringLiteral("image"), image));
    const Json imageBody = lastBody();
    EXPECT_EQ(imageBody["delivered"], Json(true));
    EXPECT_FALSE(imageBody.contains("server_msg_id"));
    EXPECT_EQ(imageBody["media"]["width"], Json(2));

    SendMessageOptions card;
    card.card = ChatCard::fromJson(Json::parse(R"({"type":"contact","accid":"u2","name":"李"})"));
    ASSERT_TRUE(card.card.has_value());
    runTask(client.sendMessage(token, QStringLiteral("c-3"), 9, QStringLiteral("card"), card));
    Json expected = {{"client_msg_id", "c-3"}, {"kind", "card"}, {"card", card.card->toJson()}};
    EXPECT_EQ(lastBody(), expected);
}

TEST_F(ConversationEndpoints, ReadUnreadAndReceipts)
{
    server.on(QStringLiteral("POST /api/v1/conversations/9/read"), FakeReply::ok("{}"));
    EXPECT_EQ(runTask(client.markRead(token, 9, QStringLiteral("123"))), 0);
    EXPECT_EQ(lastBody().dump(), R"({"last_read_id":"123"})");
    server.on(QStringLiteral("GET /api/v1/unread"), FakeReply::ok(R"({"total":4})"));
    EXPECT_EQ(runTask(client.unreadTotal(token)), 4);

    // The slash in "a/b" has to travel as %2F, or the id would become two path segments; rawPath
    // shows the undecoded form.
    server.on(QStringLiteral("GET /api/v1/conversations/9/messages/a%2Fb/reads"), FakeReply::ok(R"({"read_count":1})"));
    runTask(client.getReadReceipt(token, 9, QStringLiteral("a/b")));
    EXPECT_EQ(server.last().rawPath, QStringLiteral("/api/v1/conversations/9/messages/a%2Fb/reads"));
    EXPECT_THROW(runTask(client.getReadReceipt(token, 9, QString())), CoreException);
    // One read, one total and one receipt make three: the empty message id was refused before
    // anything was sent.
    EXPECT_EQ(server.requests().size(), 3);
}

TEST(CloudMessageSearch, SkipsMalformedHits)
{
    const CloudMessageSearch search = parseCloudMessageSearch(Json::parse(R"({
        "available": true, "reason": "",
        "items": [
          {"message_server_id": 12.0, "conversation_type": 1},
          {"message_server_id": 13, "conversation_type": 2, "peer": {"team_id": 501}, "text": 5},
          "junk",
          {"message_server_id": 14, "conversation_type": "1"}
        ]})"));
    EXPECT_TRUE(search.available);
    EXPECT_FALSE(search.reason.has_value());
    ASSERT_EQ(search.items.size(), 1);
    EXPECT_EQ(search.items[0].messageServerId, 13);
    // A numeric team_id becomes text, 501 to "501", while a "text" of the wrong type empties that
    // field and keeps the hit.
    EXPECT_EQ(search.items[0].teamId, QStringLiteral("501"));
    EXPECT_FALSE(search.items[0].accid.has_value());
    EXPECT_TRUE(search.items[0].text.isEmpty());
}

} // namespace
} // namespace orvane
