/*
 * Drives the page where a team's join applications are accepted or rejected. A decision takes two
 * steps, first the IM call and then a POST to the product server, and only the server's answer
 * decides what the row shows. The fixture scripts both: the loopback server replies to the two
 * routes, and cloud() builds an IM step that succeeds or fails on demand and records how many
 * POSTs had arrived by then. Tests that replace a reply do so before the action that requests it.
 */
#include "team_admin_fixture.h"

#include "core/transport/errors.h"
#include "shot.h"
#include "teams/admin/requests/team_join_requests_page.h"
#include "ui/kit/ovix_button.h"

namespace orvane::test {
namespace {

class TeamJoinRequestsTest : public TeamAdminFixture
{
protected:
    static inline const QString kListRoute = QStringLiteral("GET /api/v1/teams/t77/join-applications");
    // Tied to application 7, the one pending row of the default list and so the one that can be
    // decided.
    static inline const QString kDecideRoute = QStringLiteral("POST /api/v1/teams/t77/join-applications/7/decision");

    static QJsonObject request(int id, const QString &accid, const QString &status, const QString &message)
    {
        return QJsonObject{{"id", id}, {"applicant_accid", accid}, {"status", status}, {"message", message}};
    }

    // Serves one row for each of three statuses by default. A test that needs another listing sets
    // the same route again before opening the page.
    TeamJoinRequestsTest()
    {
        server.on(kListRoute, FakeReply::ok(friendsJson(QJsonObject{
                                  {"items", QJsonArray{request(7, "ov300", "pending", "我是小王"),
                                                       request(8, "ov301", "accepted", ""),
                                                       request(9, "ov302", "expired", "")}}})));
    }

    // Returns once the first load has ended, whether it succeeded or failed, so callers can look
    // at rows or the error text at once. An empty `cloud` will do for tests that decide nothing.
    TeamJoinRequestsPage *openRequests(TeamJoinCloudDecision cloud)
    {
        TeamJoinRequestsInputs inputs;
        inputs.screens = screens();
        inputs.teamId = QStringLiteral("t77");
        inputs.decideOnCloud = std::move(cloud);
        auto *requests = push(new TeamJoinRequestsPage(std::move(inputs)));
        EXPECT_TRUE(spinUntil([requests] { return !requests->state().loading(); }));
        friendsPump();
        return requests;
    }

    // An IM step that notes its call (and how many decisions the server had by then) and
    // fails as the case says.
    TeamJoinCloudDecision cloud(bool throwAtOnce, bool failLater)
    {
        // This lambda is a plain function that returns a task, not a coroutine, so its throw
        // leaves the call itself before any task exists. The failure in failingStep() instead
        // travels inside the task and appears when that is awaited. The page has to cope with
        // both.
        return [this, throwAtOnce, failLater](QString, QString accid, QString action) -> QCoro::Task<void> {
            cloudCalls.append(accid + QLatin1Char(' ') + action + QLatin1Char(' ') +
                              QString::number(server.count(kDecideRoute)));
            if (throwAtOnce)
                throw StateError(QStringLiteral("入群审批失败 code=500"));
            return failLater ? failingStep() : quietStep();
        };
    }
    static QCoro::Task<void> failingStep()
    {
        throw StateError(QStringLiteral("入群审批失败 code=414"));
        // Never reached, but it makes the function a coroutine. Without it the throw would happen
        // at the call, and the "fails later" case would be the same as "throws at once".
        co_return;
    }
    static QCoro::Task<void> quietStep() { co_return; }

    // Entries read "accid action count", for example "ov300 accept 0" when no decision had reached
    // the server yet.
    QStringList cloudCalls;
};

TEST_F(TeamJoinRequestsTest, RowsShowTheStatusWordAndOnlyPendingOnesHaveButtons)
{
    openRequests({});
    EXPECT_EQ(text(QStringLiteral("joinRequestStatus-7")), QStringLiteral("我是小王 · 待审批"));
    EXPECT_EQ(text(QStringLiteral("joinRequestStatus-8")), QStringLiteral("已同意"));
    // The expired request uses the same word as a pending one but gets no buttons, so the buttons
    // depend on the raw status and not on the word shown.
    EXPECT_EQ(text(QStringLiteral("joinRequestStatus-9")), QStringLiteral("待审批"));
    EXPECT_EQ(text(QStringLiteral("joinRequestName-9")), QStringLiteral("用户"));
    EXPECT_TRUE(shows(QStringLiteral("joinAccept-7")));
    EXPECT_TRUE(shows(QStringLiteral("joinReject-7")));
    EXPECT_FALSE(find(QStringLiteral("joinAccept-8")));
    EXPECT_FALSE(find(QStringLiteral("joinAccept-9")));
    ShotFont font;
    EXPECT_TRUE(shotShowsContent(window, QStringLiteral("team_join_requests.png")));
}

TEST_F(TeamJoinRequestsTest, TheServersAnswerReplacesTheRowWhateverTheImStepDid)
{
    struct Case
    {
        const char *name;
        bool throwAtOnce, failLater;
        const char *action;
        QString word;
    };
    // The expected word follows the server's status in each case, including those where the IM
    // step fails.
    const Case cases[] = {
        {"IM accepts", false, false, "joinAccept-7", QStringLiteral("已同意")},
        {"IM fails later", false, true, "joinAccept-7", QStringLiteral("已同意")},
        {"IM throws at once", true, false, "joinAccept-7", QStringLiteral("已同意")},
        {"reject, IM fails", false, true, "joinReject-7", QStringLiteral("已拒绝")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const bool accept = QByteArray(c.action).startsWith("joinAccept");
        const QString action = accept ? QStringLiteral("accept") : QStringLiteral("reject");
        server.on(kDecideRoute,
                  FakeReply::ok(friendsJson(request(7, "ov300", accept ? "accepted" : "rejected", "我是小王"))));
        cloudCalls.clear();
        // The server and its counters live through all rounds, so each round compares with a
        // baseline. In the second round `decided` is 1: the IM step must record "ov300 accept 1"
        // and the count must end at 2.
        const int decided = server.count(kDecideRoute);
        const int lists = server.count(kListRoute);
        TeamJoinRequestsPage *page = openRequests(cloud(c.throwAtOnce, c.failLater));
        friendsClick(find(QString::fromLatin1(c.action)));
        // busyId() holds the request being decided and is empty again once both steps are over.
        ASSERT_TRUE(spinUntil([&] { return !page->state().busyId(); }));
        friendsPump();
        EXPECT_EQ(cloudCalls, QStringList{QStringLiteral("ov300 ") + action + QStringLiteral(" ") + QString::number(decided)})
            << "the IM step goes first";
        EXPECT_EQ(server.count(kDecideRoute), decided + 1);
        EXPECT_EQ(lastBody(kDecideRoute), QByteArray(R"({"action":")") + action.toUtf8() + "\"}");
        EXPECT_EQ(text(QStringLiteral("joinRequestStatus-7")), QStringLiteral("我是小王 · ") + c.word);
        EXPECT_FALSE(find(QStringLiteral("joinAccept-7")));
        // The baseline was taken before the page opened, so the one extra request is its first
        // load; the row was updated from the decision's answer.
        EXPECT_EQ(server.count(kListRoute), lists + 1) << "no reload";
        // Removes this round's page, so that the next round finds its rows by key in a new one.
        stack->pop();
        friendsPump();
    }
}

TEST_F(TeamJoinRequestsTest, AServerRefusalIsShownRedactedAndKeepsTheButtons)
{
    // The message carries a token on purpose: the toast must keep the error's type and code but
    // drop the secret.
    server.on(kDecideRoute, FakeReply::json(403, R"({"code":403,"msg":"refused token=abcdef123456"})"));
    openRequests(cloud(false, false));
    friendsClick(find(QStringLiteral("joinAccept-7")));
    ASSERT_TRUE(spinUntil([&] { return !toasts().isEmpty(); }));
    const QString shown = toasts().join('|');
    EXPECT_TRUE(shown.startsWith(QStringLiteral("CoreException(403"))) << shown.toStdString();
    EXPECT_FALSE(shown.contains(QStringLiteral("abcdef123456"))) << shown.toStdString();
    EXPECT_EQ(text(QStringLiteral("joinRequestStatus-7")), QStringLiteral("我是小王 · 待审批"));
    auto *accept = find<OvixButton>(QStringLiteral("joinAccept-7"));
    ASSERT_TRUE(accept);
    EXPECT_TRUE(accept->hasAction()) << "the request can be decided again";
}

TEST_F(TeamJoinRequestsTest, ALoadFailureShowsItsRedactedTextAndAnEmptyListSaysSo)
{
    server.on(kListRoute, FakeReply::json(500, R"({"code":500,"msg":"db password=hunter2 down"})"));
    openRequests({});
    const QString shown = text(QStringLiteral("joinRequests-message"));
    EXPECT_TRUE(shown.startsWith(QStringLiteral("CoreException(500"))) << shown.toStdString();
    EXPECT_FALSE(shown.contains(QStringLiteral("hunter2")));
    stack->pop();
    friendsPump();
    // The first page is gone by now, so the new reply is read by the fresh page's own load.
    server.on(kListRoute, FakeReply::ok(friendsJson(QJsonObject{{"items", QJsonArray{}}})));
    openRequests({});
    EXPECT_EQ(text(QStringLiteral("joinRequests-message")), QStringLiteral("没有入群申请"));
}

TEST_F(TeamJoinRequestsTest, APageClosedWhileDecidingChangesNothingAfterwards)
{
    server.on(kDecideRoute, FakeReply::never());
    TeamJoinRequestsPage *page = openRequests(cloud(false, false));
    QPointer<TeamJoinRequestsPage> alive(page);
    friendsClick(find(QStringLiteral("joinAccept-7")));
    // Waits until the POST is held by the server. Closing earlier could end the page before there
    // was any answer to arrive late.
    ASSERT_TRUE(spinUntil([&] { return server.count(kDecideRoute) == 1; }));
    stack->pop();
    friendsPump();
    EXPECT_FALSE(alive);
    // The success arrives for a page that no longer exists; it must neither touch it nor raise a
    // toast.
    server.answerHeld(FakeReply::ok(friendsJson(request(7, "ov300", "accepted", ""))));
    friendsPump();
    EXPECT_TRUE(toasts().isEmpty());
}

} // namespace
} // namespace orvane::test
