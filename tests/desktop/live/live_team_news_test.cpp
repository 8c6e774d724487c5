/*
 * Runs the team-news badge against a fake server and follows its count from the pending join
 * application to the desktop rail and the news line. Accepting the application on the news page
 * flips a flag in the fixture, after which the server lists none and the count falls to 0. The
 * badge and the exit ledger are process-wide instances, so their state outlives a page, and the
 * second test checks that hiding the window stops the poll and that destroying it unbinds the
 * badge.
 */
#include "desktop/live/dsk_live_home_page.h"
#include "desktop/shell/dsk_framed_page.h"
#include "desktop/shell/dsk_shell_view.h"
#include "im/teams/team_exit_log.h"
#include "live_page_fixture.h"
#include "shot.h"
#include "shot_font.h"
#include "teams/news/team_news_badge.h"
#include "teams/news/team_news_page.h"
#include "ui/kit/ovix_button.h"
#include "ui/nav/page_stack.h"

#include <QLabel>
#include <QTest>

namespace orvane::test {
namespace {

// The signed-in page of ov1, owner of team t1 where ov300 asks to join, on a window's page
// stack, with the program's own team-news badge and ledger.
class LiveTeamNewsTest : public LivePageFixture
{
protected:
    static inline const QString kJoined = QStringLiteral("GET /api/v1/accounts/ov1/joined-teams");
    static inline const QString kDecide = QStringLiteral("POST /api/v1/teams/t1/join-applications/1/decision");

    LiveTeamNewsTest()
    {
        server.on(QStringLiteral("GET /api/v1/conversations"),
                  FakeReply::ok(R"({"items":[{"id":7,"conv_type":"p2p","peer":{"accid":"ov2","nickname":"小二"},)"
                                R"("last":{"body":"在吗","at":"2026-03-07T12:00:00Z"}}]})"));
        server.on(QStringLiteral("GET /api/v1/friends"), FakeReply::ok(R"({"items":[],"has_more":false})"));
        server.on(kJoined, FakeReply::ok(R"({"items":[{"team_id":"t1","name":"周末徒步"}],"has_more":false})"));
        server.on(QStringLiteral("GET /api/v1/teams/t1"),
                  FakeReply::ok(R"({"team_id":"t1","name":"周末徒步","owner_accid":"ov1",)"
                                R"("members":[{"accid":"ov1","role":"owner"}]})"));
        // The reply is chosen at request time, so a list read after the decision comes back empty
        // without registering the route again.
        server.on(QStringLiteral("GET /api/v1/teams/t1/join-applications"), [this](const RecordedRequest &) {
            return FakeReply::ok(decided ? QByteArray(R"({"items":[]})")
                                         : QByteArray(R"({"items":[{"id":1,"applicant_accid":"ov300","status":"pending"}]})"));
        });
        server.on(kDecide, [this](const RecordedRequest &) {
            decided = true;
            return FakeReply::ok(R"({"id":1,"applicant_accid":"ov300","status":"accepted"})");
        });
        deps.home.teamNewsBadge = &TeamNewsBadge::instance();
        deps.home.teamExits = &TeamExitLog::instance();
    }

    // Requests still held by the server are answered before the window and its page go, and the
    // pump then runs the deferred deletes while the fixture's members are alive. Deleting a null
    // window does nothing.
    ~LiveTeamNewsTest() override
    {
        server.answerHeld(FakeReply::json(503, "{}"));
        delete window;
        pump();
    }

    DskLiveHomePage &showOnStack()
    {
        window = new QWidget;
        window->resize(1024, 680);
        stack = new PageStack(window);
        stack->resize(window->size());
        DskLiveHomePage &shown = makePage(window->size());
        // The page now lives and dies with the window's stack, so the fixture's own pointer must
        // let go of it or it would be deleted twice.
        live = page.release();
        stack->setRoot(live, {QStringLiteral("home")});
        window->show();
        EXPECT_TRUE(spinUntil([&shown] { return !shown.home().rows().isEmpty(); }));
        return shown;
    }

    // Null while the stack is empty or its top is not a framed news page, so it can be polled
    // while the page opens.
    TeamNewsPage *news() const
    {
        auto *host = stack->top() ? dynamic_cast<DskFramedPageHost *>(stack->top()->page()) : nullptr;
        return host ? dynamic_cast<TeamNewsPage *>(host->page()) : nullptr;
    }

    template<typename T = QWidget>
    T *find(const QString &key) const
    {
        return window->findChild<T *>(key);
    }

    QString text(const QString &key) const
    {
        const auto *label = find<QLabel>(key);
        return label ? label->text() : QStringLiteral("<none>");
    }

    static void pump()
    {
        // processEvents alone may leave deleteLater objects alive when no event loop is running,
        // so they are flushed by hand. Several turns are run because handling one event can post
        // others.
        for (int turn = 0; turn < 8; ++turn) {
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }

    static void click(QWidget *widget)
    {
        // A failed ASSERT here returns from click only; the calling test goes on.
        ASSERT_TRUE(widget);
        QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
        pump();
    }

    bool decided = false;
    QWidget *window = nullptr;
    PageStack *stack = nullptr;
    DskLiveHomePage *live = nullptr;
};

TEST_F(LiveTeamNewsTest, TheRailAndTheNewsLineFollowTheBadgeThatTheNewsPageLowers)
{
    TeamNewsBadge &badge = TeamNewsBadge::instance();
    DskLiveHomePage &home = showOnStack();
    EXPECT_TRUE(badge.bound());
    ASSERT_TRUE(spinUntil([&badge] { return badge.count() == 1; }));

    home.shell().state().list().selectPane(DskPane::favorites);
    home.shell().state().list().chooseSocialSection(QStringLiteral("news"));
    pump();
    EXPECT_EQ(text("dsk-social-news-badge"), QStringLiteral("1"));
    EXPECT_EQ(text("dsk-social-news-empty"), QStringLiteral("1 条待处理"));
    {
        ShotFont font;
        EXPECT_TRUE(shotShowsContent(*window, QStringLiteral("dsk_social_news.png")));
    }

    click(find("dsk-social-news-open"));
    ASSERT_TRUE(spinUntil([this] { return news() && !news()->state().loading(); }));
    pump();
    click(news()->findChild<QWidget *>(QStringLiteral("teamNewsAccept-1")));
    ASSERT_TRUE(spinUntil([this] { return text("dsk-social-news-empty") == QStringLiteral("暂无新动态"); }));
    EXPECT_EQ(badge.count(), 0);
    // The badge widget stays in the tree at count 0 and is merely hidden, so it can still be
    // found.
    EXPECT_FALSE(find("dsk-social-news-badge")->isVisible());
    EXPECT_TRUE(decided);
}

TEST_F(LiveTeamNewsTest, TheWindowHiddenStopsThePollAndTheSessionsEndUnbinds)
{
    TeamNewsBadge &badge = TeamNewsBadge::instance();
    showOnStack();
    // Waiting for the load to end keeps its requests out of the count taken below, so the one
    // extra read can be put down to showing the window.
    ASSERT_TRUE(spinUntil([&badge] { return badge.count() == 1 && !badge.loading(); }));
    EXPECT_TRUE(badge.polling());
    window->hide();
    EXPECT_FALSE(badge.polling());
    const int loads = server.count(kJoined);
    window->show();
    EXPECT_TRUE(badge.polling());
    ASSERT_TRUE(spinUntil([&] { return server.count(kJoined) == loads + 1; }));

    delete window;
    // Cleared so that the fixture's destructor does not delete the window a second time.
    window = nullptr;
    pump();
    EXPECT_FALSE(badge.bound());
    EXPECT_EQ(badge.count(), 0);
    EXPECT_FALSE(badge.polling());
}

} // namespace
} // namespace orvane::test
