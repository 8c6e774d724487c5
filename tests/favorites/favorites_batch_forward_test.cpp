/*
 * Drives the forwarding of favourites to a team from the clicks on the page down to the requests
 * that reach the loopback server and the toasts that follow. Each test scripts the server before
 * it opens the page, and a picker seam hands back a ready team, so no choice has to be made on
 * screen. What was sent is read from the server's request log, while the page state tells whether
 * the batch is still running and what stays selected.
 */
#include "favorites_list_fixture.h"

#include "ui/kit/ovix_button.h"

namespace orvane::test {
namespace {

// Three favourites forwarded together to a team whose conversation is 9 on the loopback server.
class FavoritesBatchForwardTest : public FavoritesListFixture
{
protected:
    // Never awaits anything, so the choice is ready as soon as the seam is called; it is a
    // coroutine only to give the task type the picker returns.
    static QCoro::Task<std::optional<ForwardTarget>> chosenTeam(qint64 conversationId)
    {
        TeamDirectoryEntry team;
        team.teamId = QStringLiteral("t1");
        team.name = QStringLiteral("同事群");
        team.conversationId = conversationId;
        co_return ForwardTarget{team, std::nullopt};
    }

    void openAndSelectAll(qint64 conversationId = 9)
    {
        // Must be set before open(), because the list route reads it when the page asks for its
        // first page.
        count = 3;
        FavoritesPageSeams seams;
        // Captured by value, since the picker runs at forward(), after this function has returned.
        seams.pickTarget = [conversationId](QWidget *) { return chosenTeam(conversationId); };
        open(std::move(seams));
        click(find(QStringLiteral("favoritesSelectEnter")));
        click(find(QStringLiteral("favoritesSelectAll")));
        ASSERT_EQ(page->state()->selectedCount(), 3);
    }

    void forward() { click(find(QStringLiteral("favoritesBatchForward"))); }

    // Waited for together with a request count: the last request reaches the server before its
    // reply has been handled, so the count alone would be too early.
    bool settled() const { return !page->state()->forwarding(); }

    QStringList sentTexts() const
    {
        QStringList texts;
        for (const RecordedRequest &request : server.requests())
            if (request.path == sendPath)
                texts.append(QJsonDocument::fromJson(request.body).object().value("text").toString());
        return texts;
    }

    // Whether a sent text is the favourite's: its content, its title or its address.
    static bool isOf(const QString &text, int id)
    {
        // A substring match tells ids apart only while they have one digit: "收藏 1" is also part of
        // "收藏 12".
        return text.contains(QStringLiteral("内容 %1").arg(id)) || text.contains(QStringLiteral("收藏 %1").arg(id)) ||
               text.contains(QStringLiteral("example.com/%1").arg(id));
    }

    const QString sendPath = QStringLiteral("/api/v1/conversations/9/messages");
    // Built from sendPath, which must stay declared above it because members are initialised in
    // declaration order.
    const QString sendRoute = QStringLiteral("POST ") + sendPath;
};

TEST_F(FavoritesBatchForwardTest, AllSentEndsMultiSelect)
{
    server.on(sendRoute, FakeReply::ok(R"({"id":1})"));
    openAndSelectAll();
    forward();
    ASSERT_TRUE(spinUntil([this] { return server.count(sendRoute) == 3 && settled(); }));
    favoritesPump();
    EXPECT_FALSE(page->state()->selecting());
    EXPECT_EQ(page->state()->selectedCount(), 0);
    EXPECT_TRUE(toasts().contains(QStringLiteral("已转发 3 条")));
    // In list order.
    ASSERT_EQ(sentTexts().size(), 3);
    EXPECT_TRUE(isOf(sentTexts()[0], 1));
    EXPECT_TRUE(isOf(sentTexts()[2], 3));
}

TEST_F(FavoritesBatchForwardTest, TheSecondOfThreeFailingStaysSelectedAlone)
{
    int sends = 0;
    // Replies go by the order of arrival: send 2 fails and is favourite 2, as the batch runs in
    // list order. Send 4, the repeat, succeeds again.
    server.on(sendRoute, [&sends](const RecordedRequest &) {
        return ++sends == 2 ? FakeReply::json(500, R"({"code":500,"msg":"对方已退群"})") : FakeReply::ok(R"({"id":1})");
    });
    openAndSelectAll();
    forward();
    // Reaching 3 shows that the failure in the middle does not stop the batch.
    ASSERT_TRUE(spinUntil([this, &sends] { return sends == 3 && settled(); }));
    favoritesPump();
    EXPECT_TRUE(page->state()->selecting());
    EXPECT_FALSE(page->state()->isSelected(1));
    EXPECT_TRUE(page->state()->isSelected(2));
    EXPECT_FALSE(page->state()->isSelected(3));
    const QStringList shown = toasts();
    ASSERT_FALSE(shown.isEmpty());
    // Only the start is compared; the reason for the failure follows the colon.
    EXPECT_TRUE(shown.last().startsWith(QStringLiteral("已转发 2 条，1 条失败："))) << shown.last().toStdString();

    // Forwarding again sends the failed one alone.
    forward();
    ASSERT_TRUE(spinUntil([this, &sends] { return sends == 4 && settled(); }));
    EXPECT_TRUE(isOf(sentTexts().last(), 2));
    EXPECT_FALSE(page->state()->selecting());
}

TEST_F(FavoritesBatchForwardTest, ExitMidBatchStopsBeforeTheNextItemWithoutAMessage)
{
    // Holds the first reply back, so the batch stands still at item 1 while the test leaves
    // multi-select.
    server.on(sendRoute, FakeReply::never());
    openAndSelectAll();
    forward();
    ASSERT_TRUE(spinUntil([this] { return server.count(sendRoute) == 1; }));
    EXPECT_TRUE(find<OvixButton>(QStringLiteral("favoritesBatchForward"))->busy());
    click(find(QStringLiteral("favoritesSelectExit")));
    EXPECT_FALSE(page->state()->forwarding());
    // From here on a further send would be answered too, so a count that stays at 1 means the
    // batch ended and is not merely waiting.
    server.on(sendRoute, FakeReply::ok(R"({"id":1})"));
    server.answerHeld(FakeReply::ok(R"({"id":1})"));
    favoritesPump();
    favoritesPump();
    EXPECT_EQ(server.count(sendRoute), 1);
    EXPECT_TRUE(toasts().isEmpty()) << toasts().join(QLatin1Char('|')).toStdString();
    EXPECT_FALSE(page->state()->selecting());
}

TEST_F(FavoritesBatchForwardTest, ATeamWithoutAConversationSendsNothing)
{
    // The team's own record names no conversation either, so asking for it cannot replace the 0.
    server.on(QStringLiteral("GET /api/v1/teams/t1"), FakeReply::ok(R"({"team_id":"t1","name":"同事群"})"));
    openAndSelectAll(0);
    forward();
    ASSERT_TRUE(spinUntil([this] { return !toasts().isEmpty() && settled(); }));
    EXPECT_EQ(toasts().last(), QStringLiteral("这个群还没有会话"));
    EXPECT_EQ(server.count(sendRoute), 0);
    // The selection survives, so the same favourites can be sent to another team.
    EXPECT_EQ(page->state()->selectedCount(), 3);
    EXPECT_TRUE(page->state()->selecting());
}

TEST_F(FavoritesBatchForwardTest, OneRowForwardsThroughItsButton)
{
    server.on(sendRoute, FakeReply::ok(R"({"id":1})"));
    count = 2;
    FavoritesPageSeams seams;
    seams.pickTarget = [](QWidget *) { return chosenTeam(9); };
    open(std::move(seams));
    const QRect row = page->rowRect(2);
    const FavoriteRowGeometry parts = favoriteRowGeometry(row, false);
    // The button is hit by position: the click goes to the list's viewport, at the centre that the
    // row geometry gives for it.
    clickRow(2, parts.forward.center().toPoint());
    ASSERT_TRUE(spinUntil([this] { return server.count(sendRoute) == 1; }));
    favoritesPump();
    EXPECT_TRUE(isOf(sentTexts().first(), 2));
    EXPECT_TRUE(toasts().contains(QStringLiteral("已转发")));
}

TEST_F(FavoritesBatchForwardTest, ClosedMidBatch)
{
    server.on(sendRoute, FakeReply::never());
    openAndSelectAll();
    forward();
    ASSERT_TRUE(spinUntil([this] { return server.count(sendRoute) == 1; }));
    stack->pop();
    favoritesPump();
    // The reply arrives after the page was popped; resuming the batch now must not send item 2.
    // Nothing reads page after the pop.
    server.answerHeld(FakeReply::ok(R"({"id":1})"));
    favoritesPump();
    EXPECT_EQ(server.count(sendRoute), 1);
}

} // namespace
} // namespace orvane::test
