/*
 * Checks what passes between a child chat window and the main window, without opening either.
 * Requests are JSON objects carrying a window id; they go through dskServeChild over recorded
 * operations on one conversation, and the answers are turned back into lines or a failure message.
 * The remaining tests cover the slot that routes requests to whichever handler fills it, the form
 * of client message ids, and the text shown for messages without a plain body.
 */
#include "core/records/client_msg_id.h"
#include "desktop/child/dsk_child_line.h"
#include "desktop/child/dsk_child_link.h"
#include "desktop/child/dsk_child_serve.h"
#include "desktop/child/dsk_child_slot.h"
#include "run_task.h"

#include <gtest/gtest.h>

namespace orvane {
namespace {

// The time is a fixed instant plus the id in microseconds, so a higher id is also a later message.
// The ordering test depends on that.
ChatMessage childMessage(qint64 id, QString clientMsgId, QString body, QString sender = QStringLiteral("bob"),
                         QString kind = QStringLiteral("text"))
{
    ChatMessage message;
    message.id = id;
    message.clientMsgId = std::move(clientMsgId);
    message.body = std::move(body);
    message.senderAccid = std::move(sender);
    message.kind = std::move(kind);
    message.sentAt = 1'700'000'000'000'000 + id;
    return message;
}

// Without a text the field is absent. A blank text is still sent along, which lets the
// blank-message refusal be reached.
Json childArgs(const QString &windowId, std::optional<QString> text = std::nullopt)
{
    Json args = Json::object();
    args["windowId"] = utf8(windowId);
    if (text)
        args["text"] = utf8(*text);
    return args;
}

// An accepted answer gives an empty string, and so does one with no "ok" field. A refusal that
// carries no "error" throws from at() and fails the test.
QString errorOf(const Json &answer)
{
    return answer.value("ok", true) ? QString() : jsonText(answer.at("error"));
}

// The main side's operations over one conversation row, recording what they were asked.
struct ServeFixture
{
    ConversationSummary row;
    QList<ChatMessage> history;
    bool historyFails = false;
    QStringList sentTexts;
    QStringList noted;

    // The operations point back at this fixture, so it has to outlive them. They read its fields
    // when called, so a test can change the row or the history between requests.
    DskChildServeOps ops()
    {
        DskChildServeOps ops;
        ops.ownAccid = QStringLiteral("me");
        ops.findRow = [this](QString key) -> std::optional<ConversationSummary> {
            if (key == QStringLiteral("p:bob"))
                return row;
            return std::nullopt;
        };
        // Hands the row back as it came, so a row with id 0 or -1 stays unopened and the refusal
        // for it can be seen.
        ops.ensureRow = [](ConversationSummary row) -> QCoro::Task<ConversationSummary> { co_return row; };
        ops.readHistory = [this](ConversationSummary) -> QCoro::Task<ChatHistory> {
            if (historyFails)
                throw Failure(QStringLiteral("read failed"));
            co_return shareChatMessages(history);
        };
        ops.sendText = [this](ConversationSummary, QString text, QString) -> QCoro::Task<ChatMessage> {
            // The message comes back as number 99 without a client id, and the id passed in is
            // ignored. A reply that shows "c-fixed" therefore took it from the request and not
            // from this message.
            sentTexts.append(text);
            co_return childMessage(99, QString(), text, QStringLiteral("me"));
        };
        ops.noteSent = [this](ConversationSummary, QString text) { noted.append(text); };
        ops.newClientMsgId = [] { return QStringLiteral("c-fixed"); };
        return ops;
    }
};

class ChildServeTest : public ::testing::Test
{
protected:
    // Any positive id would do for an opened conversation; the refusal cases replace it with 0 and
    // -1.
    void SetUp() override { fixture.row.id = 7; }
    Json serve(const QString &method, const Json &args) { return test::runTask(dskServeChild(method, args, fixture.ops())); }

    ServeFixture fixture;
};

TEST_F(ChildServeTest, SnapshotListsMessagesOldestFirstAndLeavesNoticesOut)
{
    ChatMessage notice = childMessage(3, QStringLiteral("c3"), QStringLiteral("  "), QStringLiteral("bob"),
                                      QStringLiteral("notification"));
    // Given in the order 2, 3, 1 so that sorting is needed. The notice, 3, is dropped; the image
    // without a body becomes its placeholder; " hi " loses its blanks, and it counts as mine
    // because its sender is the account's own accid.
    fixture.history = {childMessage(2, QString(), QStringLiteral(" hi "), QStringLiteral("me")), notice,
                       childMessage(1, QStringLiteral("c1"), QString(), QStringLiteral("bob"), QStringLiteral("image"))};
    const Json answer = serve(kDskChildSnapshot, childArgs(QStringLiteral("chat:p:bob")));
    ASSERT_TRUE(answer.at("ok").get<bool>());
    const QList<DskChildLine> lines = dskChildLinesFrom(answer);
    // The message without a client id is listed under its numeric id.
    EXPECT_EQ(lines, (QList<DskChildLine>{{QStringLiteral("c1"), QStringLiteral("[图片]"), false},
                                          {QStringLiteral("2"), QStringLiteral("hi"), true}}));
}

TEST_F(ChildServeTest, SnapshotOfNoticesOnlyIsOkWithoutLines)
{
    fixture.history = {childMessage(1, QStringLiteral("c1"), QString(), QStringLiteral("bob"), QStringLiteral("tip")),
                       childMessage(2, QStringLiteral("c2"), QStringLiteral(" "), QStringLiteral("bob"),
                                    QStringLiteral("notification"))};
    const Json answer = serve(kDskChildSnapshot, childArgs(QStringLiteral("chat:p:bob")));
    EXPECT_TRUE(answer.at("ok").get<bool>());
    // A conversation with nothing to show is still a successful answer, so the list is empty and
    // there is no refusal.
    EXPECT_TRUE(answer.at("lines").empty());
}

TEST_F(ChildServeTest, RefusalsInTheirOrder)
{
    // Added to 4990 letters these make 5010 units, over the limit of 5000, although trimming would
    // leave 4990. The length is judged before the trimming.
    const QString blanks(20, QLatin1Char(' '));
    struct Case
    {
        const char *name;
        QString method;
        Json args;
        qint64 rowId;
        bool historyFails;
        QString error;
    };
    // The first three rows have no usable conversation key: no id at all, "chat:" with nothing
    // after it, and an id without that prefix. The rows of 5001 and 5000 letters stand on either
    // side of the limit, and the second expects an empty error, meaning that it is accepted.
    const QList<Case> cases = {
        {"no window id", kDskChildSnapshot, Json::object(), 7, false, QStringLiteral("没有指明是哪个会话")},
        {"bare chat id", kDskChildSnapshot, childArgs(QStringLiteral("chat:")), 7, false, QStringLiteral("没有指明是哪个会话")},
        {"host's own id", kDskChildSnapshot, childArgs(QStringLiteral("3")), 7, false, QStringLiteral("没有指明是哪个会话")},
        {"unknown row", kDskChildSnapshot, childArgs(QStringLiteral("chat:p:ann")), 7, false, QStringLiteral("主窗里没有这个会话")},
        {"unopened row", kDskChildSnapshot, childArgs(QStringLiteral("chat:p:bob")), 0, false,
         QStringLiteral("这个会话还打不开，看不到消息")},
        {"read fails", kDskChildSnapshot, childArgs(QStringLiteral("chat:p:bob")), 7, true, QStringLiteral("消息没有取到")},
        {"blank text", kDskChildSend, childArgs(QStringLiteral("chat:p:bob"), QStringLiteral("  ")), 7, false,
         QStringLiteral("没有要发送的文字")},
        {"5001 units", kDskChildSend, childArgs(QStringLiteral("chat:p:bob"), QString(5001, QLatin1Char('a'))), 7,
         false, QStringLiteral("文本消息上限 5000 字符")},
        {"limit before trimming", kDskChildSend,
         childArgs(QStringLiteral("chat:p:bob"), QString(4990, QLatin1Char('a')) + blanks), 7, false,
         QStringLiteral("文本消息上限 5000 字符")},
        {"5000 units pass", kDskChildSend, childArgs(QStringLiteral("chat:p:bob"), QString(5000, QLatin1Char('a'))), 7,
         false, QString()},
        {"send to unopened row", kDskChildSend, childArgs(QStringLiteral("chat:p:bob"), QStringLiteral("x")), -1, false,
         QStringLiteral("这个会话还打不开，发不出去")},
        {"other method", QStringLiteral("dsk.chat.other"), childArgs(QStringLiteral("chat:p:bob")), 7, false,
         QStringLiteral("主窗不认识这个请求")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The fixture is shared by all rows, so both fields are set afresh each time and no row
        // inherits them from the one before.
        fixture.row.id = c.rowId;
        fixture.historyFails = c.historyFails;
        EXPECT_EQ(errorOf(serve(c.method, c.args)), c.error);
    }
}

TEST_F(ChildServeTest, SendTrimsRecordsAndReturnsTheSentLine)
{
    const Json answer = serve(kDskChildSend, childArgs(QStringLiteral("chat:p:bob"), QStringLiteral("  hello ")));
    // The text is trimmed before it is sent, noted and returned, so all three checks see "hello".
    EXPECT_EQ(dskChildSentFrom(answer), (DskChildLine{QStringLiteral("c-fixed"), QStringLiteral("hello"), true}));
    EXPECT_EQ(fixture.sentTexts, QStringList{QStringLiteral("hello")});
    EXPECT_EQ(fixture.noted, QStringList{QStringLiteral("hello")});
}

TEST(ChildClientMsgId, HasTheTimeAndSixDigits)
{
    class FixedClock : public Clock
    {
        Instant nowMicros() const override { return 1'700'000'000'123'456; }
    } clock;
    const QString id = newClientMsgId(clock);
    EXPECT_TRUE(id.startsWith(QStringLiteral("c1700000000123456")));
    // One letter, the 16 digits of 1700000000123456 and six more digits: 23 characters in all.
    EXPECT_EQ(id.size(), 1 + 16 + 6);
}

TEST(ChildHandlerSlot, RoutesWhileFilledAndKeepsALaterFiller)
{
    auto slot = std::make_shared<DskChildHandlerSlot>();
    const auto answer = [&slot] { return errorOf(test::runTask(slot->dispatch(kDskChildSnapshot, Json::object()))); };
    EXPECT_EQ(answer(), QStringLiteral("主窗还没有接上独立窗"));
    // The co_return after the throw is not reached, but it makes the lambda a coroutine, so the
    // failure arrives through the task instead of escaping from the call. The child gets a general
    // refusal and not the word "boom".
    const quint64 first = slot->fill([](QString, Json) -> QCoro::Task<Json> {
        throw Failure(QStringLiteral("boom"));
        co_return Json();
    });
    EXPECT_EQ(answer(), QStringLiteral("主窗没有完成这次请求"));
    // Takes over the slot without the first filler having been cleared, as happens when a new
    // owner arrives before the old one has gone.
    slot->fill([](QString, Json) -> QCoro::Task<Json> { co_return dskChildRefusal(QStringLiteral("second")); });
    slot->clear(first); // the first filler is gone; the second stays
    EXPECT_EQ(answer(), QStringLiteral("second"));
}

TEST(ChildLinkAnswers, LinesAndSentLineFromAnswers)
{
    // Unusable entries are dropped one at a time: the first has an empty id and the second has a
    // string where a boolean belongs, so only "b" remains.
    const Json bad = Json::parse(R"({"ok":true,"lines":[{"id":"","text":"x","mine":false},
        {"id":"a","text":"x","mine":"no"},{"id":"b","text":"y","mine":true}]})");
    EXPECT_EQ(dskChildLinesFrom(bad), (QList<DskChildLine>{{QStringLiteral("b"), QStringLiteral("y"), true}}));
    // An object where the list should be is read as no lines, not as a failure.
    EXPECT_TRUE(dskChildLinesFrom(Json::parse(R"({"ok":true,"lines":{}})")).isEmpty());

    struct Case
    {
        const char *answer;
        bool send;
        QString text;
    };
    // An error text is trimmed before it is shown. When it is blank, missing or the answer is no
    // object, a general message takes its place, and reading lines and sending each have their
    // own. The last row is accepted by the main side, but the line it returns lacks its text.
    const QList<Case> failures = {
        {R"({"ok":false,"error":"  主窗里没有这个会话 "})", false, QStringLiteral("主窗里没有这个会话")},
        {R"({"ok":false,"error":"  "})", false, QStringLiteral("主窗没有给出消息")},
        {R"([1])", false, QStringLiteral("主窗没有给出消息")},
        {R"({"ok":false})", true, QStringLiteral("没有发出去")},
        {R"({"ok":true,"sent":{"id":"a"}})", true, QStringLiteral("主窗没有交回这条消息")},
    };
    for (const Case &c : failures) {
        SCOPED_TRACE(c.answer);
        try {
            if (c.send)
                dskChildSentFrom(Json::parse(c.answer));
            else
                dskChildLinesFrom(Json::parse(c.answer));
            // Reached only when the call above did not throw, so an answer wrongly accepted is
            // reported.
            ADD_FAILURE() << "no failure";
        } catch (const DskChildFailure &failure) {
            EXPECT_EQ(failure.message(), c.text);
        }
    }
}

TEST(ChildLineText, PlaceholdersAndRecall)
{
    ChatMessage recalled = childMessage(1, {}, QStringLiteral("secret"));
    // The status wins over the body: a recalled message still carries its text here, and that text
    // must not be shown.
    recalled.status = QStringLiteral("recalled");
    EXPECT_EQ(dskChildLineText(recalled), QStringLiteral("消息已撤回"));
    EXPECT_EQ(dskChildLineText(childMessage(1, {}, {}, {}, QStringLiteral("card"))), QStringLiteral("[名片]"));
    // The placeholder is for an empty body. This audio message has a text of its own, so that is
    // kept, its length included.
    EXPECT_EQ(dskChildLineText(childMessage(1, {}, QStringLiteral("[语音] 3\""), {}, QStringLiteral("audio"))),
              QStringLiteral("[语音] 3\""));
}

} // namespace
} // namespace orvane
