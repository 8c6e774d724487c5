// The social face: its entries, their badges, and the notices refresh at its start.
#include "core/api/io_core_client.h"
#include "notices/ops/ops_notice_ledger.h"
#include "phone/social/social_page.h"
#include "social/moments_comment_badge.h"
#include "teams/news/team_news_badge.h"
#include "im/teams/team_exit_log.h"
#include "ui/kit/friend_request_count_badge.h"
#include "ui/prefs/skin_controller.h"
#include "fake_server.h"
#include "manual_time.h"
#include "run_task.h"
#include "shot.h"

#include <QPointer>
#include <gtest/gtest.h>

namespace orvane::test {
namespace {

// Fixture for the page tests. The notice ledger and the moments badge are process-wide singletons,
// so each test resets them to keep one test's marks or counts out of the next.
class SocialPageTest : public ::testing::Test
{
protected:
    SocialPageTest() { OpsNoticeLedger::instance().resetForTest(); }
    ~SocialPageTest() override
    {
        // The badge was bound to this fixture's client and clock. The destructor body runs before
        // the members are destroyed, so the binding ends while both still exist.
        MomentsCommentBadge::instance().unbind();
        OpsNoticeLedger::instance().resetForTest();
    }

    // With moments false, openMoments stays an empty function, which is how a caller tells the
    // page that there is no moments page to open.
    SocialPageArgs args(bool moments = true)
    {
        SocialPageArgs args;
        args.client = core;
        args.account.accid = QStringLiteral("ov1");
        args.account.token = QStringLiteral("tok");
        args.teamNewsBadge = &news;
        if (moments)
            args.openMoments = [this](QWidget *) { ++momentsOpened; };
        return args;
    }

    // Builds the reply body with ids 1 to count: 0 gives {"items":[]}, and 2 gives ids 1 and 2
    // with a comma before the second only.
    static QByteArray noticesOf(int count)
    {
        QByteArray items;
        for (int id = 1; id <= count; ++id)
            items += (id > 1 ? "," : "") + QByteArray(R"({"id":)") + QByteArray::number(id) + R"(,"title":"公告"})";
        return R"({"items":[)" + items + "]}";
    }

    ManualTime time;
    FakeServer server;
    std::shared_ptr<CoreClient> core = std::make_shared<IoCoreClient>(server.baseUrl());
    TeamExitLog exitLog{time};
    TeamNewsBadge news{exitLog};
    int momentsOpened = 0;
};

TEST_F(SocialPageTest, TheMomentsEntryShowsTheCommentCountAndIsLeftOutWithoutItsPage)
{
    // Building a page also requests the notices, so this route needs an answer even though the
    // test is about moments.
    server.on(QStringLiteral("GET /api/v1/notices"), FakeReply::ok(noticesOf(0)));
    // The replies are served in order: 0 comments for the first fetch, 120 for the next.
    server.on(QStringLiteral("GET /api/v1/moments/unread"), QList<FakeReply>{FakeReply::ok(R"({"comments":0})"),
                                                                             FakeReply::ok(R"({"comments":120})")});
    MomentsCommentBadge &badge = MomentsCommentBadge::instance();
    badge.bind(core, QStringLiteral("tok"), time);
    runTask(badge.refresh());
    // Waits for the first fetch to settle, so the page is built from the count of 0 and the later
    // refresh gets the 120.
    ASSERT_TRUE(spinUntil([&] { return server.count(QStringLiteral("GET /api/v1/moments/unread")) >= 1 && !badge.fetching(); }));
    SocialPage page(args(), ovixThemeFor(SkinThemeMode::light, false, false));
    page.resize(420, 700);
    // isVisible() is false for a child of an unshown window, so without show() the hidden-pill
    // check would pass whatever the badge did.
    page.show();
    auto *pill = page.findChild<FriendRequestCountBadge *>(QStringLiteral("momentsEntryBadge"));
    ASSERT_NE(pill, nullptr);
    EXPECT_FALSE(pill->isVisible()) << "0 comments: the title alone";
    runTask(badge.refresh());
    ASSERT_TRUE(spinUntil([&] { return badge.count() == 120; }));
    EXPECT_TRUE(pill->isVisible());
    // 120 is more than the pill spells out, so it reads 99+ while the badge itself still counts
    // 120.
    EXPECT_EQ(pill->text(), QStringLiteral("99+"));

    SocialPage without(args(false), ovixThemeFor(SkinThemeMode::light, false, false));
    EXPECT_EQ(without.findChild<QWidget *>(QStringLiteral("socialEntry-moments")), nullptr);
    EXPECT_NE(without.findChild<QWidget *>(QStringLiteral("socialEntry-teams")), nullptr);
}

// The dot follows the listed notices after the refresh: all read, none; a new one, the dot.
TEST_F(SocialPageTest, TheNoticesDotFollowsTheListedNoticesAfterTheRefresh)
{
    // Ids 1 to 5 are listed and all marked read before the page opens, so the first refresh, which
    // returns the same five, leaves nothing unread.
    OpsNoticeLedger &ledger = OpsNoticeLedger::instance();
    ledger.replaceListed({1, 2, 3, 4, 5});
    for (qint64 id = 1; id <= 5; ++id)
        ledger.mark(id);
    server.on(QStringLiteral("GET /api/v1/notices"), FakeReply::ok(noticesOf(5)));
    {
        SocialPage page(args(), ovixThemeFor(SkinThemeMode::light, false, false));
        page.show();
        ASSERT_TRUE(spinUntil([&] { return server.count(QStringLiteral("GET /api/v1/notices")) == 1; }));
        // The count above rises when the request reaches the server, not when the page has handled
        // the answer. This condition never holds, so the loop just runs for 20 ms to let the reply
        // arrive.
        spinUntil([] { return false; }, std::chrono::milliseconds(20));
        EXPECT_FALSE(page.findChild<QWidget *>(QStringLiteral("opsNoticeEntryDot"))->isVisible());
        EXPECT_EQ(server.last().query.queryItemValue(QStringLiteral("limit")), QStringLiteral("50"));
    }
    // Six notices now: the marks on 1 to 5 outlast the new listing, so id 6 alone is unread and
    // unreadCount() becomes 1.
    server.on(QStringLiteral("GET /api/v1/notices"), FakeReply::ok(noticesOf(6)));
    SocialPage page(args(), ovixThemeFor(SkinThemeMode::light, false, false));
    page.resize(420, 860);
    page.show();
    ASSERT_TRUE(spinUntil([&] { return ledger.unreadCount() == 1; }));
    EXPECT_TRUE(page.findChild<QWidget *>(QStringLiteral("opsNoticeEntryDot"))->isVisible());
    EXPECT_TRUE(shotShowsContent(page, QStringLiteral("social_page.png")));
}

// A refresh that fails leaves the ledger as it was; a page gone before the answer changes
// nothing either.
TEST_F(SocialPageTest, AFailedOrAbandonedRefreshLeavesTheLedger)
{
    OpsNoticeLedger &ledger = OpsNoticeLedger::instance();
    // The ledger starts with id 1 alone, unlike either reply below, so a refresh that wrote to it
    // would be seen.
    ledger.replaceListed({1});
    server.on(QStringLiteral("GET /api/v1/notices"), FakeReply::json(500, "{}"));
    {
        SocialPage page(args(), ovixThemeFor(SkinThemeMode::light, false, false));
        // The page is never shown here, so the request comes from its construction.
        ASSERT_TRUE(spinUntil([&] { return server.count(QStringLiteral("GET /api/v1/notices")) == 1; }));
        spinUntil([] { return false; }, std::chrono::milliseconds(20));
    }
    EXPECT_EQ(ledger.listed(), QSet<qint64>{1});
    FakeReply slow = FakeReply::ok(noticesOf(3));
    slow.delay = std::chrono::milliseconds(30);
    server.on(QStringLiteral("GET /api/v1/notices"), slow);
    auto *page = new SocialPage(args(), ovixThemeFor(SkinThemeMode::light, false, false));
    // The count runs on across both pages: one request from the failed refresh and one from this
    // page. At 2 the request is out and its answer is still held back.
    ASSERT_TRUE(spinUntil([&] { return server.count(QStringLiteral("GET /api/v1/notices")) == 2; }));
    delete page;
    // 80 ms outlasts the 30 ms delay, so the answer to the deleted page falls due before the
    // ledger is checked.
    spinUntil([] { return false; }, std::chrono::milliseconds(80));
    EXPECT_EQ(ledger.listed(), QSet<qint64>{1});
}

} // namespace
} // namespace orvane::test
