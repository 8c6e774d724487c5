#include "contacts/friend_consent_watch.h"
#include "contacts/friend_push.h"
#include "live_page_fixture.h"

#include <gtest/gtest.h>

namespace orvane::test {
namespace {

// The signed-in page routes the process's consent watch to its desktop notices.
class LivePageConsentTest : public LivePageFixture
{
protected:
    LivePageConsentTest()
    {
        server.on(QStringLiteral("GET /api/v1/conversations"), FakeReply::ok(R"({"items":[]})"));
        server.on(QStringLiteral("GET /api/v1/friends"), FakeReply::ok(R"({"items":[],"has_more":false})"));
        server.on(QStringLiteral("GET /api/v1/friends/requests"), FakeReply::ok(R"({"items":[]})"));
        server.on(QStringLiteral("GET /api/v1/users/ov5/card"), FakeReply::ok(R"({"accid":"ov5","friend":true})"));
        deps.friends.notify = [this](DskNotice notice) { notices.append(notice); };
        deps.friends.foreground = [this] { return front; };
    }

    // Watches ov5 as a page that was already left: the first look finds the acceptance.
    void trackAcceptedAway(const QString &peer)
    {
        FriendConsentWatch &watch = FriendConsentWatch::instance();
        watch.track(
            args.core, [peer] { FriendConsentWatch::instance().notifyFriendAcceptedAway(peer, QStringLiteral("小五")); },
            [] {}, [] { return false; }, peer, args.session.token);
        EXPECT_TRUE(spinUntil([&] { return !watch.isWatching(peer); }));
    }

    QList<DskNotice> notices;
    bool front = true;
};

TEST_F(LivePageConsentTest, AnAcceptanceFoundAwayIsOneDesktopNotice)
{
    DskLiveHomePage &shown = makePage();
    ASSERT_TRUE(spinUntil([&] { return !shown.home().busy() && !shown.home().loading(); }));
    trackAcceptedAway(QStringLiteral("ov5"));
    ASSERT_EQ(notices.size(), 1);
    EXPECT_EQ(notices.first(), (DskNotice{QStringLiteral("对方同意"), QStringLiteral("小五 已同意你的好友申请"),
                                          DskNoticeLevel::normal,
                                          {{QStringLiteral("kind"), QStringLiteral("accepted")},
                                           {QStringLiteral("accid"), QStringLiteral("ov5")}}}));

    // The push of the same acceptance, with the window away, tells nothing more.
    front = false;
    shown.friendRequests().onPush(*friendPushOf(QStringLiteral(R"({"t":"friend_accepted","from_accid":"ov5"})")));
    EXPECT_EQ(notices.size(), 1);

    // Without the page the watch's notices no longer reach its window.
    page.reset();
    FriendConsentWatch::instance().notifyFriendAcceptedAway(QStringLiteral("ov6"), QStringLiteral("小六"));
    EXPECT_EQ(notices.size(), 1);
}

} // namespace
} // namespace orvane::test
