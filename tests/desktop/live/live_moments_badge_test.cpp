/*
 * Checks that the moments comment badge is bound to a live home only while that home is online: an
 * offline start binds nothing and asks nothing, going online fetches the unread count, and
 * stopping clears both.
 */
#include "live_home_fixture.h"
#include "social/moments_comment_badge.h"

#include <gtest/gtest.h>

namespace orvane::test {
namespace {

using LiveMomentsBadgeTest = LiveActionsFixture;

const QByteArray kBadgeRow = R"({"id":7,"conv_type":"p2p","peer":{"accid":"ov2"},)"
                             R"("last":{"body":"a","at":"2026-03-07T12:00:00Z"}})";

TEST_F(LiveMomentsBadgeTest, AHomeStartedOfflineBindsTheBadgeOnceOnlineAndUnbindsAtStop)
{
    const QString unread = QStringLiteral("GET /api/v1/moments/unread");
    server.on(unread, FakeReply::ok(R"({"comments":4})"));
    MomentsCommentBadge &badge = MomentsCommentBadge::instance();
    deps.momentsBadge = &badge;
    args.offline = true;
    DskLiveHome &live = startHome(kBadgeRow);
    EXPECT_FALSE(badge.bound());
    EXPECT_EQ(server.count(unread), 0);

    LiveHomeArgs online = live.args();
    online.offline = false;
    live.setArgs(online);
    EXPECT_TRUE(badge.bound());
    ASSERT_TRUE(spinUntil([&badge] { return badge.count() == 4; }));

    // One badge serves the whole process, so a binding or count left here would still be there for
    // the next test.
    live.stop();
    EXPECT_FALSE(badge.bound());
    EXPECT_EQ(badge.count(), 0);
}

} // namespace
} // namespace orvane::test
