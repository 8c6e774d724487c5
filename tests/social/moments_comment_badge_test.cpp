/*
 * Drives the unread comment badge against a fake server and a hand-moved clock. Binding fetches
 * the count and starts a 30 second poll; marking as seen zeroes it locally and posts to the
 * server. The badge is a single shared instance, so each test has to leave it unbound for the
 * next.
 */
#include "social/moments_comment_badge.h"

#include "core/api/io_core_client.h"
#include "fake_server.h"
#include "manual_time.h"
#include "run_task.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <gtest/gtest.h>

namespace orvane::test {
namespace {

using namespace std::chrono_literals;

class MomentsCommentBadgeTest : public ::testing::Test
{
protected:
    // Every test waits for its fetches, so nothing answers into the next test's clock.
    ~MomentsCommentBadgeTest() override { badge.unbind(); }

    void serve(int comments)
    {
        server.on(QStringLiteral("GET /api/v1/moments/unread"),
                  FakeReply::ok(QByteArray(R"({"comments":)") + QByteArray::number(comments) + "}"));
    }

    int fetches() const { return server.count(QStringLiteral("GET /api/v1/moments/unread")); }

    // The core is built from the server's address and the clock, so both must be declared before
    // it. The destructor body unbinds the badge while all three still exist.
    FakeServer server;
    ManualTime time{1'773'000'000'000'000};
    std::shared_ptr<CoreClient> core = std::make_shared<IoCoreClient>(server.baseUrl(), time);
    MomentsCommentBadge &badge = MomentsCommentBadge::instance();
};

TEST_F(MomentsCommentBadgeTest, BindFetchesAtOnceThenEveryThirtySecondsAndUnbindZeroes)
{
    serve(3);
    QSignalSpy changed(&badge, &MomentsCommentBadge::countChanged);
    badge.bind(core, QStringLiteral("tok"), time);
    ASSERT_TRUE(spinUntil([this] { return badge.count() == 3; }));
    EXPECT_EQ(changed.count(), 1);

    serve(3);
    time.advance(30s);
    // The server counts a request before the badge has handled the answer, so waiting for the
    // count alone could check the signal too early.
    ASSERT_TRUE(spinUntil([this] { return fetches() == 2 && !badge.fetching(); }));
    EXPECT_EQ(changed.count(), 1) << "an unchanged count tells nobody";

    serve(-4);
    time.advance(30s);
    ASSERT_TRUE(spinUntil([this] { return badge.count() == 0; })) << "never negative";

    badge.unbind();
    time.advance(60s);
    QCoreApplication::processEvents();
    // The three are the fetch on binding and one for each 30 second step; the last 60 seconds add
    // none.
    EXPECT_EQ(fetches(), 3) << "no poll once unbound";
}

TEST_F(MomentsCommentBadgeTest, MarkSeenZeroesAtOnceTellsTheServerAndBeatsAFetchInFlight)
{
    serve(5);
    badge.bind(core, QStringLiteral("tok"), time);
    ASSERT_TRUE(spinUntil([this] { return badge.count() == 5; }));

    server.on(QStringLiteral("POST /api/v1/moments/unread/clear"), FakeReply::ok());
    auto poll = badge.refresh(); // answers 5 after the seen mark: it must not bring the count back
    auto seen = badge.markSeen();
    // No events have run since markSeen() was called, so the zero cannot come from the server's
    // answer.
    EXPECT_EQ(badge.count(), 0);
    runTask(std::move(seen));
    runTask(std::move(poll));
    EXPECT_EQ(badge.count(), 0);
    EXPECT_EQ(server.count(QStringLiteral("POST /api/v1/moments/unread/clear")), 1);
}

TEST_F(MomentsCommentBadgeTest, AFailedFetchKeepsTheCount)
{
    serve(2);
    badge.bind(core, QStringLiteral("tok"), time);
    ASSERT_TRUE(spinUntil([this] { return badge.count() == 2; }));
    server.on(QStringLiteral("GET /api/v1/moments/unread"), FakeReply::json(500, R"({"code":500,"message":"x"})"));
    runTask(badge.refresh());
    EXPECT_EQ(badge.count(), 2);
}

} // namespace
} // namespace orvane::test
