/*
 * Checks when an open chat reports its messages as read, both to the server as a cursor and to the
 * conversation list through the activity callback. The tests serve one page of conversation 7, let
 * the first load end, then compare the cursors found in the recorded requests with the activities
 * collected by the fixture. They cover an empty chat, refused cursors, a page or window out of
 * sight, and the receipts of own messages. What the page can see must be set before the load,
 * since loading is what sends the mark.
 */
#include "ui/window/app_visibility.h"
#include "chat/screens/chat_page.h"
#include "chat_page_fixture.h"
#include "core/base/json_in.h"
#include "run_task.h"

#include <QCoreApplication>
#include <QWidget>

namespace orvane::test {
namespace {

const QString kReadRoute = QStringLiteral("POST /api/v1/conversations/7/read");

// The first arg fills all three places of %1, so id 5 gives client id c5 and the body 第 5 条. The
// second call fills %2 and %3 in a single pass, so a percent sign in the sender could not be taken
// for a marker.
QByteArray readsItem(qint64 id, const QString &serverId, const QString &sender = QStringLiteral("ov2"))
{
    return QStringLiteral(R"({"id":%1,"client_msg_id":"c%1","sender_accid":"%2","body":"第 %1 条",)"
                          R"("sent_at":"2024-03-07T08:00:09Z","status":"sent","server_msg_id":"%3"})")
        .arg(id)
        .arg(sender, serverId)
        .toUtf8();
}

// Lists the cursors in the order they were sent. A read request whose body does not parse or holds
// no text cursor still adds an entry, so it breaks the comparison instead of passing unseen.
QStringList readCursorsSent(const FakeServer &server)
{
    QStringList cursors;
    for (const RecordedRequest &request : server.requests()) {
        if (request.method != "POST" || request.path != QLatin1String("/api/v1/conversations/7/read"))
            continue;
        const std::optional<Json> body = parseJsonIn(request.body);
        // The cursor is a JSON text, never a number that a 19-digit id would not survive.
        if (body && body->contains("last_read_id") && body->at("last_read_id").is_string())
            cursors.append(jsonText(body->at("last_read_id")));
        else
            cursors.append(QStringLiteral("<not a text>"));
    }
    return cursors;
}

class ChatPageReadsTest : public ChatPageTest
{
protected:
    std::unique_ptr<ChatPageState> openWatched(const ConversationSummary &row)
    {
        ChatPageParams p = params(row);
        p.onActivity = [this](const ConversationActivity &activity) { activities.append(activity); };
        return open(std::move(p));
    }
    // A failed ASSERT returns from this helper only; the test that called it goes on with its next
    // line.
    void settle(ChatPageState &state)
    {
        waitLoaded(state);
        ASSERT_TRUE(spinUntil([&state] { return state.polling(); })) << "the first load has ended";
    }

    QList<ConversationActivity> activities;
};

TEST_F(ChatPageReadsTest, AnEmptyConversationIsMarkedOnceWhenItOpens)
{
    server.on(kChatPageRoute, FakeReply::ok(chatPage({}, false)));
    auto state = openWatched(personRow());
    settle(*state);
    ASSERT_EQ(activities.size(), 1);
    EXPECT_EQ(activities[0].conversationId, 7);
    EXPECT_EQ(activities[0].peerKey, QStringLiteral("p2p:ov2"));
    EXPECT_FALSE(activities[0].lastBody.has_value());
    EXPECT_FALSE(activities[0].lastAt.has_value());
    EXPECT_EQ(server.count(kReadRoute), 0) << "no cursor to report";

    // Two more passes over the same empty page: the mark belongs to a change of cursor, not to
    // each load.
    pollPass(*state);
    pollPass(*state);
    EXPECT_EQ(activities.size(), 1) << "an unmoved cursor sends no further mark";
}

TEST_F(ChatPageReadsTest, ABadRequestTriesTheNextCursorAndTheLongIdTravelsAsText)
{
    // This message can be named by its server id or by its own id, 5. The replies are used in
    // order, so the server id meets the 400 and 5 is accepted. A 19-digit number is beyond 2^53,
    // where a double no longer holds every integer.
    server.on(kChatPageRoute, FakeReply::ok(chatPage({readsItem(5, QStringLiteral("1234567890123456789"))}, false)));
    server.on(kReadRoute, QList<FakeReply>{FakeReply::json(400, R"({"code":400,"msg":"unknown id"})"),
                                           FakeReply::ok(R"({"unread":0})")});
    auto state = openWatched(personRow());
    settle(*state);
    EXPECT_EQ(readCursorsSent(server), (QStringList{QStringLiteral("1234567890123456789"), QStringLiteral("5")}));
    ASSERT_EQ(activities.size(), 1);
    EXPECT_EQ(activities[0].lastBody, QStringLiteral("第 5 条"));
}

TEST_F(ChatPageReadsTest, AServerFailureStopsAtOnceAndADamagedIdIsNeverSent)
{
    // The product server's id lost its last digits on the way: only the server id is true.
    server.on(kChatPageRoute,
              FakeReply::ok(chatPage({readsItem(1234567890123456800, QStringLiteral("1234567890123456789"))}, false)));
    // Answers every read with 500. A second entry in the list below would mean that the page went
    // on to the rounded id or tried again.
    server.on(kReadRoute, FakeReply::json(500, R"({"code":500,"msg":"boom"})"));
    auto state = openWatched(personRow());
    settle(*state);
    EXPECT_EQ(readCursorsSent(server), QStringList{QStringLiteral("1234567890123456789")});
    EXPECT_EQ(activities.size(), 1) << "the list still hears of the read";
}

TEST_F(ChatPageReadsTest, ABackgroundPageMarksNothingUntilItComesBack)
{
    server.on(kChatPageRoute, FakeReply::ok(chatPage({readsItem(5, QStringLiteral("500"))}, false)));
    server.on(kReadRoute, FakeReply::ok(R"({"unread":0})"));
    auto state = openWatched(personRow());
    // Has to come before the wait for the load, or the first load would send its mark while the
    // page still counts as visible.
    state->didChangeAppLifecycleState(AppLifecycleState::Hidden);
    waitLoaded(*state);
    // Nothing signals that a mark was not sent, so the event loop gets a fixed number of turns to
    // let a wrong one show up.
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents();
    EXPECT_TRUE(activities.isEmpty());
    EXPECT_EQ(server.count(kReadRoute), 0);

    state->didChangeAppLifecycleState(AppLifecycleState::Resumed);
    ASSERT_TRUE(spinUntil([&] { return activities.size() == 1 && !state->pulling(); }));
    EXPECT_EQ(readCursorsSent(server), QStringList{QStringLiteral("500")});
}

TEST_F(ChatPageReadsTest, AMainWindowOutOfSightMarksNothingUntilItIsBackInFront)
{
    server.on(kChatPageRoute, FakeReply::ok(chatPage({readsItem(5, QStringLiteral("500"))}, false)));
    server.on(kReadRoute, FakeReply::ok(R"({"unread":0})"));
    QWidget window;
    window.resize(420, 560);
    AppVisibility foreground;
    foreground.watch(&window);
    // The application is set active by hand here and after each change of the window, so that only
    // the window's own state decides whether the page is in front.
    foreground.setApplicationState(Qt::ApplicationActive);
    ChatPageParams p = params(personRow());
    p.onActivity = [this](const ConversationActivity &activity) { activities.append(activity); };
    ChatPageServices s = services();
    s.foreground = &foreground;
    auto *page = new ChatPage(std::move(p), ovixSnowTheme(), s, &window);
    page->resize(window.size());
    window.show();
    foreground.setApplicationState(Qt::ApplicationActive);
    settle(page->state());
    ASSERT_EQ(activities.size(), 1);

    // A message arrives while the window sits in the tray, then while it is minimised.
    server.on(kChatPageRoute, FakeReply::ok(chatPage({readsItem(5, QStringLiteral("500")),
                                                      readsItem(6, QStringLiteral("600"))}, false)));
    for (const bool minimise : {false, true}) {
        if (minimise) {
            // The first pass left the window hidden. Showing it again makes this pass test a
            // minimised window, not a hidden one.
            window.show();
            window.showMinimized();
        } else {
            window.hide();
        }
        foreground.setApplicationState(Qt::ApplicationActive);
        EXPECT_FALSE(foreground.isForeground()) << "minimised " << minimise;
        EXPECT_FALSE(page->state().mayMarkReadNow()) << "minimised " << minimise;
        EXPECT_FALSE(page->state().polling());
        // The read model reloads the page twice; a mark would go out between the two loads.
        for (int load = 0; load < 2; ++load) {
            // Counted before the sync so that the wait below needs a new request. With polling
            // stopped, the sync is what makes the page load message 6.
            const int pages = server.count(kChatPageRoute);
            reads->noteSync();
            ASSERT_TRUE(spinUntil([&] { return server.count(kChatPageRoute) > pages; }));
        }
        ASSERT_TRUE(spinUntil([&] { return page->state().messages().size() == 2; }));
        EXPECT_EQ(activities.size(), 1) << "the row keeps its unread count; minimised " << minimise;
        EXPECT_EQ(readCursorsSent(server), QStringList{QStringLiteral("500")});
    }

    window.showNormal();
    foreground.setApplicationState(Qt::ApplicationActive);
    ASSERT_TRUE(foreground.isForeground());
    // Coming back sends one mark for all that arrived meanwhile: 600 is added, and 500 is not sent
    // again.
    ASSERT_TRUE(spinUntil([&] { return activities.size() == 2 && !page->state().pulling(); }));
    EXPECT_EQ(readCursorsSent(server), (QStringList{QStringLiteral("500"), QStringLiteral("600")}));
}

TEST_F(ChatPageReadsTest, OwnSentMessagesTakeTheirReceiptsAfterTheMark)
{
    // Message 4 comes from the peer and message 11 from the page's own account, so only 11 can
    // have a receipt to ask for.
    server.on(kChatPageRoute, FakeReply::ok(chatPage({readsItem(4, QStringLiteral("400")),
                                                      readsItem(11, QStringLiteral("900"), QStringLiteral("ov1"))},
                                                     false)));
    server.on(kReadRoute, FakeReply::ok(R"({"unread":0})"));
    server.on(QStringLiteral("GET /api/v1/conversations/7/messages/11/reads"),
              FakeReply::ok(R"({"available":true,"read_count":1,"total":1,"all_read":true})"));
    auto state = openWatched(personRow());
    settle(*state);
    ASSERT_TRUE(spinUntil([&] { return state->messages().last()->allRead; }));
    EXPECT_EQ(state->messages().last()->readCount, 1);
    EXPECT_EQ(server.count(QStringLiteral("GET /api/v1/conversations/7/messages/4/reads")), 0)
        << "the peer's messages have no receipt";
    // Exactly one request: the receipt is not fetched again once it says that everyone has read
    // the message.
    EXPECT_EQ(server.count(QStringLiteral("GET /api/v1/conversations/7/messages/11/reads")), 1);
}

} // namespace
} // namespace orvane::test
