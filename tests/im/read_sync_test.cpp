/*
 * Checks how far a chat is reported as read, and to whom. Ids are handled as digit texts, a short
 * list of candidates is gathered from the page and the conversation row, and the product server is
 * offered them in turn until it takes one. Settling an opened chat then runs product server, IM
 * service, list and receipts in that order. The HTTP tests use the real client against a
 * FakeServer and read the reported ids back from the recorded request bodies.
 */
#include "core/records/conversation_summary.h"
#include "core/api/io_core_client.h"
#include "core/transport/errors.h"
#include "im/read/read_sync.h"

#include "fake_server.h"
#include "run_task.h"

#include <gtest/gtest.h>

namespace orvane {
namespace {

using test::FakeReply;
using test::runTask;

// id and coreBacked are set separately, so a message can carry a number that must not be offered:
// id 5 without coreBacked gives no candidate.
ChatMessage readMsg(std::optional<QString> serverId, qint64 id = 0, bool coreBacked = false)
{
    ChatMessage m;
    m.id = id;
    m.serverMsgId = std::move(serverId);
    m.coreBacked = coreBacked;
    return m;
}

TEST(ReadIds, DigitTextsAndTheLargerOfTwo)
{
    EXPECT_EQ(digitIdText(QStringLiteral(" 42 ")), QStringLiteral("42"));
    // Apart from outer spaces nothing is repaired: a leading zero, sign, inner space or exponent
    // makes the text no id, and so does zero itself.
    for (const char *bad : {"042", "-5", "4 2", "", "0", "1e3"})
        EXPECT_EQ(digitIdText(QString::fromLatin1(bad)), std::nullopt) << bad;
    EXPECT_EQ(digitIdText(std::nullopt), std::nullopt);

    const struct
    {
        // The first two rows lie above 2^53, where a double cannot hold every integer:
        // 9007199254740993 would turn into ...992. Row 99 against 100 shows that plain text order
        // is not enough either, as it would put 99 first. A text that is no id, such as 099 or x,
        // loses to any valid one.
        std::optional<QString> a, b, larger;
    } cases[] = {
        {"9007199254740993", "9007199254740997", "9007199254740997"},
        {"9007199254740997", "9007199254740993", "9007199254740997"},
        {"99", "100", "100"},
        {"100", "099", "100"},
        {std::nullopt, "7", "7"},
        {"x", std::nullopt, std::nullopt},
    };
    for (const auto &c : cases)
        EXPECT_EQ(preferReadServerId(c.a, c.b), c.larger);
}

TEST(ReadCandidates, CompareLongIdsAsTextsAndSkipDamagedOnes)
{
    const struct
    {
        const char *name;
        QList<ChatMessage> page;
        std::optional<QString> rowLast;
        // The order matters, since the server is asked in this order. The row's id leads when it
        // is the larger, but within one message the service id comes before the product-server id
        // even when smaller, as 12 before 77. The row's 0100 is dropped for its leading zero, not
        // read as 100.
        QStringList expected;
    } cases[] = {
        {"row's larger 16-digit id first, no precision lost",
         {readMsg("9007199254740993")},
         "9007199254740997",
         {"9007199254740997", "9007199254740993"}},
        {"damaged product-server id is not offered",
         {readMsg("1234567890123456", 1234567890123457, true)},
         std::nullopt,
         {"1234567890123456"}},
        {"equal 16-digit ids offered once",
         {readMsg("1234567890123456", 1234567890123456, true)},
         std::nullopt,
         {"1234567890123456"}},
        {"server id first, then the product-server id", {readMsg("12", 77, true)}, std::nullopt, {"12", "77"}},
        {"leading zero and minus sign are not ids",
         {readMsg("31"), readMsg("-40"), readMsg("012")},
         "0100",
         {"31"}},
        {"nothing to offer", {readMsg(std::nullopt, 5)}, std::nullopt, {}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(readReportCandidates(shareChatMessages(c.page), c.rowLast), c.expected) << c.name;
}

TEST(ReadCandidates, AtMostTheEightNewest)
{
    QList<ChatMessage> page;
    // Oldest first, 1001 to 1020; the candidates are taken from the end, so the limit of eight
    // stops at 1013.
    for (int i = 1; i <= 20; ++i)
        page.append(readMsg(QString::number(1000 + i)));
    const ChatHistory history = shareChatMessages(page);
    EXPECT_EQ(readReportCandidates(history, std::nullopt),
              (QStringList{"1020", "1019", "1018", "1017", "1016", "1015", "1014", "1013"}));
    // The cursor is the larger of the page's newest id and the row's, here 1020 over 999.
    EXPECT_EQ(chatReadCursor(history, QStringLiteral("999")), QStringLiteral("1020"));
    EXPECT_EQ(chatReadCursor({}, std::nullopt), std::nullopt);
}

TEST(ReadCursor, NewMarkDueOnlyForAChangedCursor)
{
    const struct
    {
        // A chat not marked before is due even without a cursor. After that only a valid,
        // different cursor makes a new mark due: " 5 " is the same as 5 once trimmed, and an empty
        // or missing cursor says nothing new.
        bool markedBefore;
        std::optional<QString> last, cursor;
        bool due;
    } cases[] = {
        {false, std::nullopt, std::nullopt, true},
        {true, "5", " 5 ", false},
        {true, "5", "", false},
        {true, "5", std::nullopt, false},
        {true, "5", "6", true},
        {true, std::nullopt, "6", true},
    };
    for (const auto &c : cases)
        EXPECT_EQ(chatReadNeedsMark(c.markedBefore, c.last, c.cursor), c.due)
            << c.markedBefore << c.cursor.value_or("<none>").toStdString();
}

class CoreReadMark : public ::testing::Test
{
protected:
    test::FakeServer server;
    // Built from the server's address, so server has to be declared before it.
    std::shared_ptr<CoreClient> client = std::make_shared<IoCoreClient>(server.baseUrl());
    const QString route = QStringLiteral("POST /api/v1/conversations/9/read");

    // Parsing throws when a request lacks last_read_id, so a malformed report fails the test
    // instead of being skipped.
    QStringList sentCursors() const
    {
        QStringList ids;
        for (const auto &request : server.requests())
            ids.append(qs(Json::parse(request.body.toStdString()).at("last_read_id").get<std::string>()));
        return ids;
    }
};

TEST_F(CoreReadMark, FallsBackOnlyOnBadRequest)
{
    const FakeReply bad = FakeReply::json(400, R"({"code":"BAD_ID","msg":"unknown message"})");
    const struct
    {
        const char *name;
        QList<FakeReply> replies;
        QStringList candidates;
        // The ids expected on the wire. A 400 moves on to the next candidate, so 0 stays unsent
        // once 1 is taken; a 500 would meet the next id just the same and ends the walk after 3;
        // the ninth id is not tried.
        QStringList tried;
    } cases[] = {
        {"400 then 400 then taken",
         {bad, bad, FakeReply::ok(R"({"unread":0})")},
         {"3", "2", "1", "0"},
         {"3", "2", "1"}},
        {"500 ends the walk", {FakeReply::json(500, R"({"code":"E","msg":"down"})")}, {"3", "2"}, {"3"}},
        {"400 on every one, at most eight", {bad}, {"1", "2", "3", "4", "5", "6", "7", "8", "9"},
         {"1", "2", "3", "4", "5", "6", "7", "8"}},
    };
    for (const auto &c : cases) {
        // A server for each row, so that the requests of one row are not counted in the next.
        test::FakeServer fresh;
        auto freshClient = std::make_shared<IoCoreClient>(fresh.baseUrl());
        // The last row scripts a single 400 for eight requests and relies on the fake server
        // repeating it.
        fresh.on(route, c.replies);
        // Neither a 500 nor a refusal of all candidates reaches the caller.
        EXPECT_NO_THROW(runTask(markCoreReadFallingBack(freshClient, QStringLiteral("tok"), 9, c.candidates)))
            << c.name;
        QStringList tried;
        for (const auto &request : fresh.requests())
            tried.append(qs(Json::parse(request.body.toStdString()).at("last_read_id").get<std::string>()));
        EXPECT_EQ(tried, c.tried) << c.name;
    }
}

TEST_F(CoreReadMark, SettlementTellsTheServerBeforeTheImServiceAndAlwaysFinishes)
{
    server.on(route, FakeReply::ok(R"({"unread":0})"));
    QStringList steps;
    OpenedReadSteps read;
    read.reportCore = [this, &steps]() -> QCoro::Task<void> {
        steps.append(QStringLiteral("core"));
        return markCoreReadFallingBack(client, QStringLiteral("tok"), 9, {QStringLiteral("77")});
    };
    read.markIm = [this, &steps]() -> QCoro::Task<void> {
        // The server's answer is in before the IM service is asked.
        steps.append(QStringLiteral("im after %1 request(s)").arg(server.requests().size()));
        // The lambda has no co_await or co_return, so it is an ordinary function: the exception
        // leaves the call itself, before there is a task to await. Settling has to withstand that
        // too.
        throw StateError(QStringLiteral("IM mark refused"));
    };
    read.reportList = [&steps] { steps.append(QStringLiteral("list")); };
    read.refreshReceipts = [&steps](bool force) -> QCoro::Task<void> {
        steps.append(force ? QStringLiteral("receipts forced") : QStringLiteral("receipts"));
        co_return;
    };
    runTask(settleOpenedRead(read));
    // One request was already recorded when the IM step began, and its failure kept neither the
    // list nor the unforced receipt refresh from running.
    EXPECT_EQ(steps, (QStringList{"core", "im after 1 request(s)", "list", "receipts"}));
    EXPECT_EQ(sentCursors(), QStringList{"77"});
}

// Stands in for the SDK's id lookup. The parameters are taken by value, so they live in the
// coroutine's own frame until it ends.
QCoro::Task<std::optional<QString>> markTestNimId(QString target, int type)
{
    co_return QStringLiteral("ov1|%1|%2").arg(type).arg(target);
}

TEST(ReadMarkTarget, OwnIdWhenItParsesElseThePeers)
{
    QStringList asked;
    // Each lookup is noted as type:target, which lets the test see both what was asked and that
    // nothing was.
    const NimConversationIdLookup lookup = [&asked](QString target, int type) {
        asked.append(QStringLiteral("%1:%2").arg(type).arg(target));
        return markTestNimId(target, type);
    };
    ConversationSummary p2p;
    p2p.id = 3;
    p2p.peer.accid = QStringLiteral(" ov2 ");
    // This id parses once trimmed, so it is used as it is and no lookup is made.
    p2p.nimConversationId = QStringLiteral(" ov1|1|ov2 ");
    EXPECT_EQ(runTask(nimConversationIdForMark(p2p, lookup)), QStringLiteral("ov1|1|ov2"));
    EXPECT_TRUE(asked.isEmpty());

    // The middle part is not a number, so the id is given up and built anew from the trimmed peer
    // account with type 1.
    p2p.nimConversationId = QStringLiteral("ov1|x|ov2");
    EXPECT_EQ(runTask(nimConversationIdForMark(p2p, lookup)), QStringLiteral("ov1|1|ov2"));
    ConversationSummary team;
    team.peer.convType = QStringLiteral("team");
    // An account is set as well, to show that a team is looked up by its team id with type 2.
    team.peer.accid = QStringLiteral("ov9");
    team.peer.teamId = QStringLiteral(" t88 ");
    EXPECT_EQ(runTask(nimConversationIdForMark(team, lookup)), QStringLiteral("ov1|2|t88"));
    EXPECT_EQ(asked, (QStringList{"1:ov2", "2:t88"}));

    // A blank team id ends in no id at all, without a lookup: the count stays at 2.
    team.peer.teamId = QStringLiteral("  ");
    EXPECT_EQ(runTask(nimConversationIdForMark(team, lookup)), std::nullopt); // no fallback to the account
    EXPECT_EQ(asked.size(), 2);
}

} // namespace
} // namespace orvane
