#include "core/transport/errors.h"
#include "core/api/io_core_client.h"
#include "fake_server.h"
#include "im/teams/team_roam_readers.h"
#include "manual_time.h"
#include "run_task.h"

#include <gtest/gtest.h>

namespace orvane::test {
namespace {

const QString kRoamToken = QStringLiteral("session-token");
const QString kRoamRoute = QStringLiteral("GET /api/v1/teams/t%2F1/history");
const QString kExpiredHint =
    QStringLiteral("更早消息已过期，只能查看 2024-03-07T08:00:00Z 之后的记录，需要更早记录请升级");

QCoro::Task<MessagesPage> roamPage(MessagesPage page, bool fail)
{
    if (fail)
        throw StateError(QStringLiteral("读取失败"));
    co_return page;
}

class TeamRoamTest : public ::testing::Test
{
protected:
    struct LegacyCall
    {
        std::optional<Instant> before;
        std::optional<qint64> beforeId;
        std::optional<int> limit;
        bool operator==(const LegacyCall &) const = default;
    };

    LegacyHistoryReader legacyReader()
    {
        return [this](std::optional<Instant> before, std::optional<qint64> beforeId, std::optional<int> limit) {
            legacyCalls.append(LegacyCall{before, beforeId, limit});
            ChatMessage old;
            old.id = 900;
            return roamPage(MessagesPage{true, {old}}, legacyFails);
        };
    }

    // The fake server counts by the decoded path.
    int serverReads() const { return server.count(QStringLiteral("GET /api/v1/teams/t/1/history")); }
    QString lastQuery() const { return server.last().rawQuery; }

    FakeServer server;
    ManualTime time;
    std::shared_ptr<CoreClient> client = std::make_shared<IoCoreClient>(server.baseUrl());
    QList<LegacyCall> legacyCalls;
    bool legacyFails = false;
    TeamRoamLoader loader{teamHistoryPageReader(client, kRoamToken, QStringLiteral(" t/1 ")), legacyReader(), time};
};

TEST_F(TeamRoamTest, AnOlderPageAsksWithTheCursorAndTheAllowedWindow)
{
    server.on(kRoamRoute, QList<FakeReply>{
                              FakeReply::ok(R"({"items":[{"id":2,"body":"b"}],"next":"c2","has_more":true,
                                  "oldest_allowed_at":"2024-03-07T08:00:00Z"})"),
                              FakeReply::ok(R"({"items":[{"id":1,"body":"a"}],"has_more":false})"),
                          });
    const TeamRoamShot first = runTask(loader.open());
    EXPECT_EQ(lastQuery(), QStringLiteral("limit=50"));
    EXPECT_EQ(server.last().header("Authorization"), QByteArray("Bearer session-token"));
    EXPECT_TRUE(first.fromServer);
    EXPECT_TRUE(first.hasMore);
    EXPECT_EQ(first.hint, kExpiredHint);
    ASSERT_EQ(first.items.size(), 1);
    EXPECT_EQ(first.items[0].id, 2);

    const TeamRoamShot second = runTask(loader.older(1'700'000'000'000'000, 2));
    EXPECT_EQ(lastQuery(), QStringLiteral("before=c2&limit=50&begin_time=1709798400000&end_time=1700000000000"));
    EXPECT_FALSE(second.hasMore);
    EXPECT_EQ(second.hint, kExpiredHint) << "a page without an oldest time keeps the earlier one";
    EXPECT_TRUE(legacyCalls.isEmpty());
}

TEST_F(TeamRoamTest, OnceTheServerIsExhaustedTheLegacyReaderServesUntilOpenedAgain)
{
    server.on(kRoamRoute, FakeReply::ok(R"({"items":[{"id":3,"body":"c"}],"has_more":false})"));
    EXPECT_FALSE(runTask(loader.open()).hasMore);

    const TeamRoamShot older = runTask(loader.older(1'000, 3));
    EXPECT_FALSE(older.fromServer);
    EXPECT_TRUE(older.hint.isEmpty());
    EXPECT_TRUE(older.hasMore) << "the legacy reader's own flag";
    ASSERT_EQ(older.items.size(), 1);
    EXPECT_EQ(older.items[0].id, 900);
    EXPECT_TRUE(loader.legacy());

    EXPECT_FALSE(runTask(loader.refresh()).fromServer);
    EXPECT_EQ(legacyCalls, (QList<LegacyCall>{{1'000, 3, std::nullopt}, {std::nullopt, std::nullopt, std::nullopt}}));
    EXPECT_EQ(serverReads(), 1);

    EXPECT_TRUE(runTask(loader.open()).fromServer);
    EXPECT_EQ(serverReads(), 2);
    EXPECT_FALSE(loader.legacy());
}

TEST_F(TeamRoamTest, RefreshKeepsTheCursorAndReportsExhaustion)
{
    server.on(kRoamRoute, QList<FakeReply>{
                              FakeReply::ok(R"({"items":[],"next":"c1","has_more":false})"),
                              FakeReply::ok(R"({"items":[],"next":"c7","has_more":true})"),
                              FakeReply::ok(R"({"items":[],"has_more":false})"),
                          });
    runTask(loader.open());
    const TeamRoamShot polled = runTask(loader.refresh());
    EXPECT_TRUE(polled.fromServer);
    EXPECT_FALSE(polled.hasMore) << "exhausted, whatever the newest page says";
    runTask(loader.older(std::nullopt, std::nullopt));
    EXPECT_TRUE(lastQuery().startsWith(QStringLiteral("before=c1&"))) << lastQuery().toStdString();
}

TEST_F(TeamRoamTest, RefreshBeforeExhaustionReportsMore)
{
    server.on(kRoamRoute, QList<FakeReply>{FakeReply::ok(R"({"items":[],"next":"c2","has_more":true})"),
                                           FakeReply::ok(R"({"items":[],"has_more":false})")});
    runTask(loader.open());
    EXPECT_TRUE(runTask(loader.refresh()).hasMore);
    runTask(loader.older(std::nullopt, std::nullopt));
    EXPECT_TRUE(lastQuery().startsWith(QStringLiteral("before=c2&")));
}

TEST_F(TeamRoamTest, AnyServerFailureFallsBackForGood)
{
    const FakeReply failures[] = {FakeReply::json(500, R"({"code":"E","message":"down"})"), FakeReply::close(),
                                  FakeReply::json(200, "{not json")};
    for (const FakeReply &failure : failures) {
        server.on(kRoamRoute, failure);
        const int before = serverReads();
        const TeamRoamShot shot = runTask(loader.open());
        EXPECT_FALSE(shot.fromServer);
        EXPECT_TRUE(shot.hint.isEmpty());
        const int afterOpen = serverReads(); // the transport may retry a dropped connection
        EXPECT_GT(afterOpen, before);
        EXPECT_FALSE(runTask(loader.refresh()).fromServer);
        EXPECT_EQ(serverReads(), afterOpen) << "no server read once fallen back";
    }
}

TEST_F(TeamRoamTest, TheHintFollowsNoticeThenOldestAllowed)
{
    server.on(kRoamRoute,
              QList<FakeReply>{
                  FakeReply::ok(R"({"items":[],"notice":"","oldest_allowed_at":" 2024-03-07T08:00:00Z ","has_more":true,"next":"c2"})"),
                  FakeReply::ok(R"({"items":[],"notice":" 只保留最近30天 ","has_more":true,"next":"c3"})"),
                  FakeReply::ok(R"({"items":[],"has_more":true,"next":"c4"})"),
              });
    EXPECT_EQ(runTask(loader.open()).hint, kExpiredHint);
    EXPECT_EQ(runTask(loader.older(std::nullopt, std::nullopt)).hint, QStringLiteral("只保留最近30天"));
    EXPECT_EQ(runTask(loader.older(std::nullopt, std::nullopt)).hint, kExpiredHint);
}

TEST_F(TeamRoamTest, AnOldestTimeThatIsNoTimeGivesNoWindow)
{
    server.on(kRoamRoute, FakeReply::ok(R"({"items":[],"oldest_allowed_at":"soon","has_more":true,"next":"c2"})"));
    runTask(loader.open());
    runTask(loader.older(std::nullopt, std::nullopt));
    EXPECT_EQ(lastQuery(), QStringLiteral("before=c2&limit=50"));
}

// The chat page reopened the conversation while an older page was on its way: whatever that
// page brings must not move the reopened loader's cursor.
TEST_F(TeamRoamTest, AnAnswerFromBeforeAReopenLeavesTheNewCursorAlone)
{
    const struct
    {
        const char *name;
        FakeReply late;
    } cases[] = {
        {"an exhausting page", FakeReply::ok(R"({"items":[],"has_more":false})")},
        {"a failure", FakeReply::json(500, R"({"code":"E","message":"down"})")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        FakeReply late = c.late;
        late.delay = std::chrono::milliseconds(100);
        server.on(kRoamRoute, QList<FakeReply>{FakeReply::ok(R"({"items":[],"next":"c2","has_more":true})"), late,
                                               FakeReply::ok(R"({"items":[],"next":"c5","has_more":true})")});
        TeamRoamLoader reopened{teamHistoryPageReader(client, kRoamToken, QStringLiteral("t/1")), legacyReader(), time};
        const int before = serverReads();
        runTask(reopened.open());
        Started<TeamRoamShot> older(reopened.older(std::nullopt, std::nullopt));
        ASSERT_TRUE(spinUntil([&] { return serverReads() == before + 2; })) << "the older page is asked first";
        EXPECT_EQ(runTask(reopened.open()).hasMore, true);
        ASSERT_TRUE(older.waitDone());

        EXPECT_FALSE(reopened.legacy());
        const TeamRoamShot polled = runTask(reopened.refresh());
        EXPECT_TRUE(polled.fromServer);
        EXPECT_TRUE(polled.hasMore) << "not exhausted by the late page";
        runTask(reopened.older(std::nullopt, std::nullopt));
        EXPECT_TRUE(lastQuery().startsWith(QStringLiteral("before=c5&"))) << lastQuery().toStdString();
    }
}

TEST_F(TeamRoamTest, ALegacyFailureReachesTheCaller)
{
    server.on(kRoamRoute, FakeReply::json(503, "{}"));
    legacyFails = true;
    EXPECT_THROW(runTask(loader.open()), StateError);
}

TEST(TeamRoamRules, WhenTeamHistoryApplies)
{
    EXPECT_TRUE(teamRoamApplies(true, QStringLiteral(" t1 ")));
    EXPECT_FALSE(teamRoamApplies(true, QStringLiteral("   ")));
    EXPECT_FALSE(teamRoamApplies(false, QStringLiteral("t1")));
}

TEST(TeamRoamRules, BeginTimesAreMillisecondsRoundedDown)
{
    const struct
    {
        const char *text;
        std::optional<qint64> ms;
    } cases[] = {{"2024-03-07T08:00:00.999Z", 1709798400999},
                 {"2024-03-07T08:00:00.0009Z", 1709798400000},
                 {"1969-12-31T23:59:59.9995Z", -1},
                 {"soon", std::nullopt},
                 {"", std::nullopt}};
    for (const auto &c : cases)
        EXPECT_EQ(teamHistoryBeginMs(QString::fromUtf8(c.text)), c.ms) << c.text;
}

TEST(TeamRoamRules, WindowHints)
{
    const struct
    {
        const char *serverHint;
        const char *oldest;
        QString shown;
    } cases[] = {{" 注意 ", "x", QStringLiteral("注意")},
                 {"  ", " 2024-03-07T08:00:00Z ", kExpiredHint},
                 {"", "2024-03-07T08:00:00Z", kExpiredHint},
                 {"", " ", QString()},
                 {"", "", QString()}};
    for (const auto &c : cases) {
        EXPECT_EQ(teamHistoryWindowHint(QString::fromUtf8(c.serverHint), QString::fromUtf8(c.oldest)), c.shown)
            << c.serverHint << " / " << c.oldest;
    }
    EXPECT_EQ(teamHistoryOldestHint(QStringLiteral(" 2024-03-07T08:00:00Z ")), kExpiredHint);
    EXPECT_EQ(teamHistoryOldestHint(QStringLiteral("\t")), QString());
}

class OpenedHistoryTest : public ::testing::Test
{
protected:
    PlainHistoryReader plainReader()
    {
        return [this] {
            ++plainReads;
            ChatMessage local;
            local.id = 55;
            return roamPage(MessagesPage{false, {local}}, false);
        };
    }

    static ConversationSummary row(const QString &convType, std::optional<QString> teamId)
    {
        ConversationSummary summary;
        summary.peer.convType = convType;
        summary.peer.teamId = std::move(teamId);
        return summary;
    }

    MessagesPage read(ConversationSummary summary)
    {
        return runTask(readOpenedConversationHistory(client, kRoamToken, std::move(summary), plainReader()));
    }

    FakeServer server;
    std::shared_ptr<CoreClient> client = std::make_shared<IoCoreClient>(server.baseUrl());
    int plainReads = 0;
};

TEST_F(OpenedHistoryTest, ATeamRowReadsTheServerHistoryFirst)
{
    server.on(kRoamRoute, FakeReply::ok(R"({"items":[{"id":7,"body":"x"}],"has_more":true,"next":"c2"})"));
    const MessagesPage page = read(row(QStringLiteral("team"), QStringLiteral(" t/1 ")));
    EXPECT_TRUE(page.hasMore);
    ASSERT_EQ(page.items.size(), 1);
    EXPECT_EQ(page.items[0].id, 7);
    EXPECT_EQ(plainReads, 0);

    server.on(kRoamRoute, FakeReply::json(500, "{}"));
    const MessagesPage fallback = read(row(QStringLiteral("team"), QStringLiteral("t/1")));
    EXPECT_EQ(fallback.items.value(0).id, 55);
    EXPECT_EQ(plainReads, 1);
}

TEST_F(OpenedHistoryTest, OtherRowsReadThePlainHistory)
{
    for (const ConversationSummary &summary : {row(QStringLiteral("p2p"), QStringLiteral("t1")),
                                               row(QStringLiteral("team"), QStringLiteral("  ")),
                                               row(QStringLiteral("team"), std::nullopt)}) {
        const MessagesPage page = read(summary);
        EXPECT_FALSE(page.hasMore);
        EXPECT_EQ(page.items.value(0).id, 55);
    }
    EXPECT_EQ(plainReads, 3);
    EXPECT_TRUE(server.requests().isEmpty());
}

} // namespace
} // namespace orvane::test
