/*
 * Runs the state behind a chat page against a fake server to check team pins: who may pin, how the
 * pin list follows the replies, and how a jump to a pinned message brings it into view. A shared
 * helper serves the team's history, details and pins, then waits until the page polls. The tests
 * act through the state's calls and check its rows, signals and recorded requests. Each reply is
 * set before the call that asks for it.
 */
#include "chat_page_fixture.h"

#include "chat/rows/chat_row_item.h"
#include "run_task.h"

namespace orvane::test {
namespace {

const QString kHistory = QStringLiteral("GET /api/v1/teams/t1/history");
const QString kTeam = QStringLiteral("GET /api/v1/teams/t1");
const QString kPins = QStringLiteral("GET /api/v1/teams/t1/pinned");

class ChatPagePinsTest : public ChatPageTest
{
protected:
    // Serves two messages, ids 20 and 30, with no older history, so a pin on a lower id is known
    // not to be loaded. The routes must be set before the page opens, because its first load asks
    // for them.
    std::unique_ptr<ChatPageState> openTeam(const QString &owner, const QByteArray &pins)
    {
        server.on(kHistory, FakeReply::ok(R"({"items":[{"id":20,"client_msg_id":"c20","body":"新的",)"
                                          R"("sent_at":"2024-03-07T08:00:20Z"},{"id":30,"client_msg_id":"c30",)"
                                          R"("body":"最新","sent_at":"2024-03-07T08:00:30Z"}],"has_more":false})"));
        server.on(kTeam, FakeReply::ok(QStringLiteral(R"({"team_id":"t1","name":"产品群","owner_accid":"%1"})")
                                           .arg(owner)
                                           .toUtf8()));
        server.on(kPins, FakeReply::ok(pins));
        auto state = open(teamRow());
        waitLoaded(*state);
        EXPECT_TRUE(spinUntil([&] { return state->polling(); }));
        return state;
    }

    // Answers false both for a row without the highlight and for a message that has no row, so
    // false alone does not show that the message is loaded.
    static bool highlighted(const ChatPageState &state, const QString &clientId)
    {
        for (const SharedChatRow &row : state.rowItems()) {
            if (row->message && row->message->clientMsgId == clientId)
                return row->pinHighlight;
        }
        return false;
    }
};

TEST_F(ChatPagePinsTest, OnlyTheOwnerMayPinAndTheBarFollowsTheList)
{
    // The page's own account is the owner here. The pin names message 20, the first of the
    // history, so looking it up by that message must give this same pin.
    auto owner = openTeam(QStringLiteral("ov1"), R"({"items":[{"message_id":20,"message":{"kind":"text","text":"新的"}}]})");
    EXPECT_TRUE(owner->canPinMessages());
    EXPECT_TRUE(owner->pinBarShown());
    ASSERT_EQ(owner->pins().size(), 1);
    EXPECT_EQ(owner->pinItemOf(*owner->messages().front()), owner->pins().front());

    auto member = openTeam(QStringLiteral("boss"), R"({"items":[]})");
    EXPECT_FALSE(member->canPinMessages()) << "a manager or member never pins";
    EXPECT_FALSE(member->pinBarShown());
}

TEST_F(ChatPagePinsTest, PinningSendsTheIdentityOrRefusesAMessageWithNone)
{
    auto state = openTeam(QStringLiteral("ov1"), R"({"items":[]})");
    QStringList snacks;
    QObject::connect(state.get(), &ChatPageState::snack, [&snacks](const QString &text) { snacks.append(text); });
    ChatMessage local;
    local.clientMsgId = QStringLiteral("c-local");
    runTask(state->pinMessage(local));
    EXPECT_EQ(snacks, QStringList{QStringLiteral("该消息暂未同步，请稍后再试")});

    // The route that lists the pins still answers with no items, so the one pin found below has to
    // come from this reply.
    server.on(QStringLiteral("POST /api/v1/teams/t1/pinned"),
              FakeReply::ok(R"({"items":[{"message_id":30,"message":{"kind":"text","text":"最新"}}]})"));
    runTask(state->pinMessage(*state->messages().back()));
    ASSERT_EQ(state->pins().size(), 1);
    EXPECT_EQ(state->pins().front().messageId, 30);
    EXPECT_NE(server.requests().back().body.indexOf("\"message_id\":30"), -1);

    server.on(QStringLiteral("DELETE /api/v1/teams/t1/pinned/30"), FakeReply::ok(R"({"items":[]})"));
    runTask(state->unpinMessage(30));
    EXPECT_TRUE(state->pins().isEmpty());
}

TEST_F(ChatPagePinsTest, APinOlderThanTheHistoryIsFetchedAndInsertedInTimeOrder)
{
    auto state = openTeam(QStringLiteral("ov1"), R"({"items":[]})");
    server.on(QStringLiteral("GET /api/v1/teams/t1/messages/5"),
              FakeReply::ok(R"({"id":5,"client_msg_id":"c5","body":"很早","sent_at":"2024-03-07T08:00:05Z"})"));
    QStringList revealed;
    QObject::connect(state.get(), &ChatPageState::revealMessage,
                     [&revealed](const QString &key, double) { revealed.append(key); });
    // The pin holds an id and no message, and 5 is not among the loaded rows, so the text has to
    // come from the fetch. Sent at 08:00:05, it goes ahead of the row of 08:00:20.
    runTask(state->jumpToPin(TeamPinnedItem{5, std::nullopt}));
    EXPECT_EQ(bodiesOf(*state), (QStringList{QStringLiteral("很早"), QStringLiteral("新的"), QStringLiteral("最新")}));
    EXPECT_TRUE(highlighted(*state, QStringLiteral("c5")));
    EXPECT_TRUE(spinUntil([&] { return !revealed.isEmpty(); }));

    runTask(state->jumpToPin(TeamPinnedItem{30, std::nullopt}));
    EXPECT_TRUE(highlighted(*state, QStringLiteral("c30")));
    EXPECT_FALSE(highlighted(*state, QStringLiteral("c5"))) << "one highlight at a time";
}

TEST_F(ChatPagePinsTest, OlderHistoryGoesOnFromTheHistoryNotFromAJumpedToPin)
{
    // Unlike the helper's history, this one sets has_more, which gives the page a reason to ask
    // for older messages on a scroll.
    server.on(kHistory, FakeReply::ok(R"({"items":[{"id":20,"client_msg_id":"c20","body":"二十",)"
                                      R"("sent_at":"2024-03-07T08:00:20Z"},{"id":30,"client_msg_id":"c30",)"
                                      R"("body":"三十","sent_at":"2024-03-07T08:00:30Z"}],"has_more":true})"));
    server.on(kTeam, FakeReply::ok(R"({"team_id":"t1","name":"产品群","owner_accid":"ov1"})"));
    server.on(kPins, FakeReply::ok(R"({"items":[]})"));
    // The ordinary history of the team's conversation, two messages before an id.
    const QList<std::pair<qint64, QString>> all = {{5, "五"}, {8, "八"}, {10, "十"}, {15, "十五"}, {20, "二十"}};
    QStringList befores;
    server.on(QStringLiteral("GET /api/v1/conversations/9/messages"), [&](const RecordedRequest &request) {
        const qint64 before = request.query.queryItemValue(QStringLiteral("before_id")).toLongLong();
        befores.append(QString::number(before));
        QList<QByteArray> items;
        for (const auto &[id, body] : all)
            if (id < before)
                items.append(chatItem(id, QStringLiteral("c%1").arg(id), body, int(id)));
        // Before 20 there are four messages, 5, 8, 10 and 15: more is true and mid(2) leaves 10
        // and 15. Before 10 there are two, 5 and 8: more is false and mid(0) keeps both. The min
        // stops the start from going below zero when fewer than two are left.
        const bool more = items.size() > 2;
        return FakeReply::ok(chatPage(items.mid(items.size() - std::min<qsizetype>(2, items.size())), more));
    });
    server.on(QStringLiteral("GET /api/v1/teams/t1/messages/5"),
              FakeReply::ok(R"({"id":5,"client_msg_id":"c5","body":"五","sent_at":"2024-03-07T08:00:05Z"})"));
    auto state = open(teamRow());
    waitLoaded(*state);
    ASSERT_TRUE(spinUntil([&] { return state->polling() && !state->pulling(); }));
    runTask(state->jumpToPin(TeamPinnedItem{5, std::nullopt}));
    ASSERT_EQ(bodiesOf(*state), (QStringList{"五", "二十", "三十"}));

    state->onScrolledToOldest();
    // The loading flag is also false before a request starts, so the number of cursors is what
    // proves that one was made.
    ASSERT_TRUE(spinUntil([&] { return !state->loadingOlder() && befores.size() == 1; }));
    // Asking from the oldest row, the pin with id 5, would bring back nothing, and 8, 10 and 15
    // would never be loaded.
    EXPECT_EQ(befores, QStringList{"20"}) << "the page before the history, not before the pin";
    EXPECT_EQ(bodiesOf(*state), (QStringList{"五", "十", "十五", "二十", "三十"}));

    state->onScrolledToOldest();
    ASSERT_TRUE(spinUntil([&] { return !state->loadingOlder() && befores.size() == 2; }));
    EXPECT_EQ(befores.last(), QStringLiteral("10"));
    // This page brings message 5 a second time, and it has to merge with the row the jump inserted
    // without losing the highlight.
    EXPECT_EQ(bodiesOf(*state), (QStringList{"五", "八", "十", "十五", "二十", "三十"})) << "the pin is not doubled";
    EXPECT_TRUE(highlighted(*state, QStringLiteral("c5")));
}

TEST_F(ChatPagePinsTest, APinTheServerNoLongerHasIsReportedUnavailable)
{
    auto state = openTeam(QStringLiteral("ov1"), R"({"items":[]})");
    server.on(QStringLiteral("GET /api/v1/teams/t1/messages/6"), FakeReply::json(404, R"({"code":404,"message":"x"})"));
    QList<TeamPinnedItem> unavailable;
    QObject::connect(state.get(), &ChatPageState::pinUnavailable,
                     [&unavailable](const TeamPinnedItem &pin) { unavailable.append(pin); });
    runTask(state->jumpToPin(TeamPinnedItem{6, std::nullopt}));
    ASSERT_EQ(unavailable.size(), 1);
    EXPECT_EQ(unavailable.front().messageId, 6);
    // The two messages of the history are all that remain: a failed fetch inserts no row.
    EXPECT_EQ(bodiesOf(*state).size(), 2);
}

} // namespace
} // namespace orvane::test
