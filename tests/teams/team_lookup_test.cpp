/*
 * Covers finding a team by id and applying to join it, both on the lookup page and through the
 * flow that follows a scanned QR code. The server's join mode decides whether applying is possible
 * and whether an IM application goes out before the product server's. Both sides append to
 * `order`, the IM side through recordedApply() and the server side through the route handler,
 * which makes the sequence checkable. The QR tests reuse that fixture and watch the boolean their
 * flow ends with.
 */
#include "../friends/friends_fixture.h"

#include "core/async/one_shot.h"
#include "shot.h"
#include "teams/lookup/team_lookup_page.h"
#include "ui/kit/ovix_button.h"

namespace orvane::test {
namespace {

const QString kLookupRoute = QStringLiteral("GET /api/v1/teams/t1/lookup");
const QString kLookupApplyRoute = QStringLiteral("POST /api/v1/teams/t1/join-applications");

// The defaults describe a team of this app that the viewer has not joined, so a test names only
// the field that changes the outcome.
QByteArray lookupJson(int joinMode, bool inApp = true, bool member = false)
{
    return friendsJson(QJsonObject{{QStringLiteral("team_id"), QStringLiteral("t1")},
                                   {QStringLiteral("name"), QStringLiteral("周末爬山群")},
                                   {QStringLiteral("member_count"), 12},
                                   {QStringLiteral("join_mode"), joinMode},
                                   {QStringLiteral("in_app"), inApp},
                                   {QStringLiteral("already_member"), member}});
}

// The lookup page of team t1 for "ov1" over the loopback product server; the IM side of an
// application is recorded.
class TeamLookupTest : public FriendsFixture
{
protected:
    TeamLookupTest()
    {
        // The handler reads applyReply when the request arrives, so a test can set another answer
        // after the fixture has been built.
        server.on(kLookupApplyRoute, [this](const RecordedRequest &) {
            order.append(QStringLiteral("core"));
            return applyReply;
        });
    }

    TeamApplyOnCloud recordedApply()
    {
        return [this](QString teamId, QString postscript) -> QCoro::Task<void> {
            // The entry holds the postscript as well, so "im:t1:申请加入" also proves which default
            // text the page sends.
            order.append(QStringLiteral("im:") + teamId + QLatin1Char(':') + postscript);
            co_return;
        };
    }

    TeamLookupPage *open(const QString &teamId = QStringLiteral("t1"))
    {
        TeamLookupInputs inputs;
        inputs.screens = screens();
        inputs.teamId = teamId;
        inputs.applyOnCloud = recordedApply();
        auto *page = push(new TeamLookupPage(std::move(inputs)));
        // Waits for the lookup to end, with success or failure. With a lookup that is never
        // answered this would run until the wait gives up, so such a test pushes the page itself.
        spinUntil([page] { return !page->state()->loading(); });
        friendsPump();
        return page;
    }

    // Reads through the found label without a check, so the key must exist; shown() is the one
    // that tolerates a missing widget.
    QString text(const QString &key) const { return find<QLabel>(key)->text(); }
    bool shown(const QString &key) const { return find(key) && find(key)->isVisible(); }

    QStringList order;
    FakeReply applyReply = FakeReply::ok(R"({"id":5,"applicant_accid":"ov1","status":"pending"})");
};

TEST_F(TeamLookupTest, JoinModesDecideTheLinesTheButtonAndWhereTheApplicationGoes)
{
    // Mode 1 applies through IM first and then on the product server, mode 0 goes to the product
    // server alone, and mode 2 offers no button and sends nothing.
    const struct
    {
        int joinMode;
        QString modeLine;
        QString status;
        bool button;
        QStringList order;
    } cases[] = {
        {1, QStringLiteral("入群需要验证"), QStringLiteral("提交后由群主或管理员审批"), true,
         {QStringLiteral("im:t1:申请加入"), QStringLiteral("core")}},
        {0, QStringLiteral("入群需要管理员审核"), QStringLiteral("提交后由群主或管理员审批"), true, {QStringLiteral("core")}},
        {2, QStringLiteral("不允许申请入群"), QStringLiteral("该群不接受入群申请"), false, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.joinMode);
        // Starts each round from an empty record, since the fixture is shared by all the cases.
        order.clear();
        server.on(kLookupRoute, FakeReply::ok(lookupJson(c.joinMode)));
        TeamLookupPage *page = open();
        EXPECT_EQ(text(QStringLiteral("teamLookupName")), QStringLiteral("周末爬山群"));
        EXPECT_EQ(text(QStringLiteral("teamLookupJoinMode")), c.modeLine);
        EXPECT_EQ(text(QStringLiteral("teamLookupStatus")), c.status);
        EXPECT_EQ(shown(QStringLiteral("teamLookupApply")), c.button);
        if (c.joinMode == 2)
            EXPECT_TRUE(shotShowsContent(window, QStringLiteral("teams_lookup_closed.png")));
        if (c.button) {
            friendsClick(find(QStringLiteral("teamLookupApply")));
            // The application is set once the server has answered, so by then both entries of
            // `order` are in place.
            ASSERT_TRUE(spinUntil([page] { return page->state()->application().has_value(); }));
            friendsPump();
            EXPECT_EQ(text(QStringLiteral("teamLookupStatus")), QStringLiteral("申请已提交，等待审批"));
            EXPECT_TRUE(shown(QStringLiteral("teamLookupPendingHint")));
            EXPECT_FALSE(shown(QStringLiteral("teamLookupApply")));
            if (c.joinMode == 1)
                EXPECT_TRUE(shotShowsContent(window, QStringLiteral("teams_lookup_applied.png")));
        }
        EXPECT_EQ(order, c.order);
        stack->pop();
        friendsPump();
    }
}

TEST_F(TeamLookupTest, AnAcceptedApplicationHasJoinedAndOtherTeamsSayWhyNot)
{
    // An application can be accepted at once. The page then reports membership and leaves out the
    // hint about waiting.
    applyReply = FakeReply::ok(R"({"id":6,"applicant_accid":"ov1","status":"accepted"})");
    server.on(kLookupRoute, FakeReply::ok(lookupJson(0)));
    TeamLookupPage *page = open();
    friendsClick(find(QStringLiteral("teamLookupApply")));
    ASSERT_TRUE(spinUntil([page] { return page->state()->application().has_value(); }));
    friendsPump();
    EXPECT_EQ(text(QStringLiteral("teamLookupStatus")), QStringLiteral("已加入"));
    EXPECT_FALSE(shown(QStringLiteral("teamLookupPendingHint")));
    stack->pop();
    friendsPump();

    // With in_app false the join mode no longer matters: mode 0 had a button above, and here there
    // is none.
    server.on(kLookupRoute, FakeReply::ok(lookupJson(0, false)));
    open();
    EXPECT_EQ(text(QStringLiteral("teamLookupStatus")), QStringLiteral("这个群不在岚帆里，不能从这里申请"));
    EXPECT_FALSE(shown(QStringLiteral("teamLookupApply")));
}

TEST_F(TeamLookupTest, AFailedLookupShowsItsTextAndAFailedApplicationKeepsTheButton)
{
    server.on(kLookupRoute, FakeReply::json(500, R"({"code":500,"msg":"服务器开小差了"})"));
    open();
    EXPECT_TRUE(shown(QStringLiteral("teamLookupError")));
    EXPECT_FALSE(text(QStringLiteral("teamLookupError")).isEmpty());
    stack->pop();
    friendsPump();

    server.on(kLookupRoute, FakeReply::ok(lookupJson(0)));
    // A refused application ends in a toast. The button returns to its normal text, so the user
    // can try again.
    applyReply = FakeReply::json(400, R"({"code":400,"msg":"已经申请过了"})");
    TeamLookupPage *page = open();
    friendsClick(find(QStringLiteral("teamLookupApply")));
    ASSERT_TRUE(spinUntil([this] { return !toasts().isEmpty(); }));
    EXPECT_FALSE(page->state()->submitting());
    EXPECT_TRUE(shown(QStringLiteral("teamLookupApply")));
    EXPECT_EQ(find<OvixButton>(QStringLiteral("teamLookupApply"))->text(), QStringLiteral("申请加入"));
}

TEST_F(TeamLookupTest, APageClosedMidLookupOrMidApplicationChangesNothing)
{
    server.on(kLookupRoute, FakeReply::never());
    TeamLookupInputs inputs;
    inputs.screens = screens();
    inputs.teamId = QStringLiteral("t1");
    // Pushed directly because open() waits for loading to end, which cannot happen while the
    // lookup is held.
    auto *page = push(new TeamLookupPage(inputs));
    QPointer<TeamLookupState> state(page->state());
    stack->pop();
    friendsPump();
    EXPECT_FALSE(state);
    // Answers the held lookup after its state is gone; the late reply must find nothing to update.
    server.answerHeld(FakeReply::ok(lookupJson(0)));
    friendsPump();

    server.on(kLookupRoute, FakeReply::ok(lookupJson(0)));
    server.on(kLookupApplyRoute, FakeReply::never());
    page = open();
    state = page->state();
    friendsClick(find(QStringLiteral("teamLookupApply")));
    // The text changes as soon as the button is clicked, and the held POST keeps it there long
    // enough to be seen.
    EXPECT_EQ(find<OvixButton>(QStringLiteral("teamLookupApply"))->text(), QStringLiteral("提交中"));
    stack->pop();
    friendsPump();
    EXPECT_FALSE(state);
    server.answerHeld(FakeReply::ok(R"({"id":5,"applicant_accid":"ov1","status":"pending"})"));
    friendsPump();
    EXPECT_TRUE(toasts().isEmpty());
}

class TeamQrJoinTest : public TeamLookupTest
{
protected:
    // Starts the flow without waiting for its result, so a test can act on the sheet or page it
    // shows and then read the value. True asks the caller to scan again, false ends the matter.
    std::unique_ptr<Started<bool>> scan(const QString &id)
    {
        auto started = std::make_unique<Started<bool>>(presentTeamQrJoin(top(), screens(), id, recordedApply()));
        friendsPump();
        return started;
    }
};

TEST_F(TeamQrJoinTest, AMalformedIdAsksToScanAgainWithoutALookup)
{
    // One id has a character that is not allowed and the other is too long at 65 letters. Both are
    // refused locally, which the request count of 0 confirms at the end.
    for (const QString &id : {QStringLiteral("t-1"), QString(65, QLatin1Char('a'))}) {
        SCOPED_TRACE(id.toStdString());
        auto started = scan(id);
        ASSERT_TRUE(find(QStringLiteral("teamScan-invalid")));
        EXPECT_EQ(text(QStringLiteral("teamScan-invalid-text")), QStringLiteral("没有识别到有效的群二维码"));
        friendsClick(find(QStringLiteral("teamScan-close")));
        ASSERT_TRUE(started->waitDone());
        EXPECT_EQ(started->value(), std::optional<bool>(false));
        friendsPump();
    }
    EXPECT_EQ(server.requests().size(), 0);
}

TEST_F(TeamQrJoinTest, AnUnknownTeamOffersARescanAndAKnownOneOpensTheLookupPage)
{
    server.on(QStringLiteral("GET /api/v1/teams/t9/lookup"), FakeReply::json(404, R"({"code":404,"msg":"not found"})"));
    // The blanks are trimmed before the lookup: only the route for "t9" has the 404 reply this
    // test waits to see.
    auto started = scan(QStringLiteral(" t9 "));
    ASSERT_TRUE(spinUntil([this] { return find(QStringLiteral("teamScan-missing")) != nullptr; }));
    friendsPump();
    EXPECT_EQ(text(QStringLiteral("teamScan-missing-text")), QStringLiteral("没有找到这个群"));
    EXPECT_TRUE(shotShowsContent(window, QStringLiteral("teams_qr_missing.png")));
    friendsClick(find(QStringLiteral("teamScan-retry")));
    ASSERT_TRUE(started->waitDone());
    EXPECT_EQ(started->value(), std::optional<bool>(true));
    friendsPump();

    server.on(kLookupRoute, FakeReply::ok(lookupJson(1)));
    auto known = scan(QStringLiteral("t1"));
    ASSERT_TRUE(spinUntil([this] { return dynamic_cast<TeamLookupPage *>(top()) != nullptr; }));
    // The flow stays pending for as long as the lookup page is open, and popping that page
    // completes it with false.
    EXPECT_FALSE(known->done());
    stack->pop();
    ASSERT_TRUE(known->waitDone());
    EXPECT_EQ(known->value(), std::optional<bool>(false));
}

} // namespace
} // namespace orvane::test
