#include "../friends/friends_fixture.h"

#include "core/async/one_shot.h"
#include "imsdk/nim_conversation_service.h"
#include "imsdk/nim_login_service.h"
#include "imsdk_service/im_service_side.h"
#include "imsdk_service/service_rules.h"
#include "imsdk_service/service_accounts.h"
#include "imsdk_service/service_teams.h"
#include "imsdk_standin/standin_nim_sdk.h"
#include "manual_time.h"
#include "shot.h"
#include "teams/team_card_join_sheet.h"
#include "ui/kit/ovix_button.h"

#include <QSignalSpy>

namespace orvane::test {
namespace {

// Covers team t1 only; the test that uses another team id counts its own route.
const QString kApplyRoute = QStringLiteral("POST /api/v1/teams/t1/join-applications");

// A stranger "ov1" signed in to the IM stand-in, where "ov2" owns team t1; the product server
// is the loopback fake.
class TeamCardJoinTest : public FriendsFixture
{
protected:
    // The accounts have to exist before the login below, and the team before anybody applies to
    // it. Assertions here are the non-fatal kind, because the fatal ones cannot be used in a
    // constructor.
    TeamCardJoinTest() : service(std::make_shared<ImServiceSide>(QStringLiteral("app-key-test"), time, permissiveServiceRules())), sdk(service, time)
    {
        for (const char *account : {"ov1", "ov2"})
            service->accounts().add(QString::fromLatin1(account), QStringLiteral("tok-") + QString::fromLatin1(account));
        NimTeam team;
        team.teamId = QStringLiteral("t1");
        team.name = QStringLiteral("周末");
        team.ownerAccountId = QStringLiteral("ov2");
        service->teams().create(team, {});
        NimInitOptions options;
        options.appKey = QStringLiteral("app-key-test");
        options.sdkRootDir = QStringLiteral("/tmp/nim-test");
        EXPECT_TRUE(runTask(sdk.initialize(options)).ok());
        // The spy is attached before the login so that a sync finishing during the login is
        // counted too.
        QSignalSpy synced(&sdk.localConversationService(), &NimConversationService::syncFinished);
        EXPECT_TRUE(runTask(sdk.loginService().login(QStringLiteral("ov1"), QStringLiteral("tok-ov1"), {})).ok());
        EXPECT_TRUE(spinUntil([&] { return synced.count() >= 1; }));
        // The product server sees whether the IM application came first.
        server.on(kApplyRoute, [this](const RecordedRequest &request) {
            order.append(QStringLiteral("core"));
            // Taken while the POST is being handled, so it shows what the IM side already held at
            // that moment. A count made after the test could not tell which came first.
            imApplicationsAtPost = int(service->teams().applications(QStringLiteral("t1")).size());
            postedMessage = QJsonDocument::fromJson(request.body).object().value("message").toString();
            // Read on arrival, so a test may change `applyReply` any time before it confirms.
            return applyReply;
        });
        // A stranger is refused the profile by default, which leaves the sheet without an
        // introduction.
        server.on(QStringLiteral("GET /api/v1/teams/t1"), FakeReply::json(403, R"({"code":403,"msg":"不是群成员"})"));
    }

    // The name is padded with spaces so that tests can see it trimmed on the sheet. It also
    // differs from the name the IM side holds, so the label can only have come from this lookup.
    static TeamLookup lookup(int joinMode, const QString &teamId = QStringLiteral("t1"))
    {
        TeamLookup team;
        team.teamId = teamId;
        team.name = QStringLiteral("  周末爬山群  ");
        team.memberCount = 12;
        team.joinMode = joinMode;
        team.inApp = true;
        return team;
    }

    // Wraps the real IM apply function and notes the call before passing it on. "im" is therefore
    // recorded even when the application fails, and stands for an attempt, not a success.
    TeamApplyOnCloud recordedApply()
    {
        TeamApplyOnCloud real = teamApplyOnCloudWith(sdk);
        return [this, real](QString teamId, QString postscript) {
            order.append(QStringLiteral("im"));
            return real(std::move(teamId), std::move(postscript));
        };
    }

    // Opens the sheet over the window and gives its body.
    TeamCardJoinSheet *open(const TeamLookup &team, TeamApplyOnCloud apply)
    {
        // The task kept in `shown` finishes when the sheet has closed, which is how a test can
        // wait for the closing.
        shown = std::make_unique<Started<void>>(showTeamCardJoin(stack->top()->page(), screens(), team, std::move(apply)));
        friendsPump();
        // The body has no meta-object of its own: find it by its key.
        return dynamic_cast<TeamCardJoinSheet *>(find(QStringLiteral("teamCardJoinBody")));
    }

    // Needs an open sheet, as the label is used without a null check.
    QString status() const { return find<QLabel>(QStringLiteral("teamCardJoinStatus"))->text(); }

    // Declared ahead of `service` and `sdk`, which both take it in the constructor. Members are
    // initialised in declaration order, so moving it below them would hand out an object not yet
    // built.
    ManualTime time;
    std::shared_ptr<ImServiceSide> service;
    StandInNimSdk sdk;
    QStringList order;
    // Stays -1 until a POST arrives, which keeps "never posted" apart from "posted with no IM
    // application", which is 0.
    int imApplicationsAtPost = -1;
    QString postedMessage;
    FakeReply applyReply = FakeReply::ok(R"({"id":5,"applicant_accid":"ov1","status":"pending"})");
    std::unique_ptr<Started<void>> shown;
};

// Confirming sends the same default message to both sides. The pending reply then changes the
// status line and hides the button, so the sheet offers no second application.
TEST_F(TeamCardJoinTest, JoinMode1AppliesOnTheImSideFirstThenWaitsForTheManagers)
{
    TeamCardJoinSheet *sheet = open(lookup(1), recordedApply());
    ASSERT_TRUE(sheet);
    EXPECT_TRUE(window.findChild<QWidget *>(QStringLiteral("teamCardJoin")));
    EXPECT_EQ(find<QLabel>(QStringLiteral("teamCardJoinName"))->text(), QStringLiteral("周末爬山群"));
    EXPECT_EQ(find<QLabel>(QStringLiteral("teamCardJoinCount"))->text(), QStringLiteral("12人"));
    EXPECT_TRUE(find(QStringLiteral("teamCardAvatar-t1")));
    EXPECT_EQ(status(), QStringLiteral("入群需要验证"));
    EXPECT_TRUE(shotShowsContent(window, QStringLiteral("teams_join_sheet.png")));

    friendsClick(find(QStringLiteral("teamCardJoinConfirm")));
    // The state gets its application only from the product server's reply, so both calls are over
    // by then.
    ASSERT_TRUE(spinUntil([sheet] { return sheet->state()->application().has_value(); }))
        << order.join(',').toStdString() << " " << toasts().join(',').toStdString();
    friendsPump();
    EXPECT_EQ(order, (QStringList{QStringLiteral("im"), QStringLiteral("core")}));
    EXPECT_EQ(imApplicationsAtPost, 1) << "the IM application had landed before the product one was posted";
    EXPECT_EQ(postedMessage, QStringLiteral("申请加入"));
    EXPECT_EQ(service->teams().applications(QStringLiteral("t1")).value(0).postscript, QStringLiteral("申请加入"));
    EXPECT_EQ(status(), QStringLiteral("申请已提交，等待管理员审核"));
    EXPECT_FALSE(find(QStringLiteral("teamCardJoinConfirm"))->isVisible());
    EXPECT_FALSE(find(QStringLiteral("teamCardJoinIntro"))->isVisible()) << "a stranger cannot read the profile";
    EXPECT_TRUE(shotShowsContent(window, QStringLiteral("teams_join_sheet_applied.png")));
}

TEST_F(TeamCardJoinTest, JoinMode2ShowsItTakesNoApplicationsAndNoButton)
{
    open(lookup(2), recordedApply());
    EXPECT_EQ(status(), QStringLiteral("该群不接受入群申请"));
    EXPECT_FALSE(find(QStringLiteral("teamCardJoinConfirm"))->isVisible());
    EXPECT_TRUE(shotShowsContent(window, QStringLiteral("teams_join_sheet_closed.png")));
}

// Mode 0 needs no verification, so the IM function is not called although one was supplied. The
// status in the reply decides the final text: "accepted" reads as joined, where "pending" would
// read as waiting.
TEST_F(TeamCardJoinTest, OtherModesPostOnlyToTheProductServerAndAnAcceptedOneHasJoined)
{
    applyReply = FakeReply::ok(R"({"id":6,"applicant_accid":"ov1","status":"accepted"})");
    server.on(QStringLiteral("GET /api/v1/teams/t1"), FakeReply::ok(R"({"team_id":"t1","name":"周末","intro":"  每周六早上出发  "})"));
    TeamCardJoinSheet *sheet = open(lookup(0), recordedApply());
    // The introduction is fetched separately and arrives after the sheet is already open.
    ASSERT_TRUE(spinUntil([sheet] { return sheet->state()->intro().has_value(); }));
    friendsPump();
    EXPECT_EQ(find<QLabel>(QStringLiteral("teamCardJoinIntro"))->text(), QStringLiteral("每周六早上出发"));
    EXPECT_EQ(status(), QStringLiteral("确认后加入该群"));
    friendsClick(find(QStringLiteral("teamCardJoinConfirm")));
    ASSERT_TRUE(spinUntil([sheet] { return sheet->state()->application().has_value(); }));
    friendsPump();
    EXPECT_EQ(order, QStringList{QStringLiteral("core")});
    EXPECT_EQ(status(), QStringLiteral("已加入"));
}

// The IM side answers 404 for the unknown team, and that stops the sequence before the product
// server hears of it. The sheet returns to its first state, with the button visible and its usual
// label, so the user can try again.
TEST_F(TeamCardJoinTest, AFailedImApplicationPostsNothingAndLeavesTheButton)
{
    // The IM side knows no such team.
    TeamCardJoinSheet *sheet = open(lookup(1, QStringLiteral("nope")), recordedApply());
    friendsClick(find(QStringLiteral("teamCardJoinConfirm")));
    // Waits for both the end of the submission and the toast, since the checks below rely on each.
    ASSERT_TRUE(spinUntil([&] { return !sheet->state()->submitting() && !toasts().isEmpty(); }));
    EXPECT_EQ(order, QStringList{QStringLiteral("im")});
    EXPECT_EQ(requests(QStringLiteral("POST /api/v1/teams/nope/join-applications")), 0);
    EXPECT_EQ(toasts().value(0), QStringLiteral("申请入群失败 code=404"));
    EXPECT_TRUE(find(QStringLiteral("teamCardJoinConfirm"))->isVisible());
    EXPECT_EQ(find<OvixButton>(QStringLiteral("teamCardJoinConfirm"))->text(), QStringLiteral("加入群聊"));

    // Without an IM side a team that asks for verification gets no half application.
    EXPECT_THROW(runTask(submitTeamJoinApplication(QStringLiteral("tok"), client, lookup(1), {})), StateError);
    // The exception comes before any request goes out, so the route for t1 is still untouched.
    EXPECT_EQ(requests(kApplyRoute), 0);
}

// Closes the sheet with two calls pending, the profile read and the IM application. The
// application carries on to the product server without the sheet, while the late introduction is
// dropped.
TEST_F(TeamCardJoinTest, ASheetClosedWhileItsCallsRunChangesNothing)
{
    server.on(QStringLiteral("GET /api/v1/teams/t1"), FakeReply::never());
    // The lambda captures a copy, and settling this one still releases it, so the test decides
    // when the IM step ends.
    OneShot imSide;
    TeamApplyOnCloud held = [this, imSide](QString, QString) -> QCoro::Task<void> {
        order.append(QStringLiteral("im"));
        co_await imSide;
    };
    TeamCardJoinSheet *sheet = open(lookup(1), held);
    // Watches the state's lifetime, because `sheet` must not be touched after the sheet has
    // closed.
    QPointer<TeamCardJoinState> state(sheet->state());
    friendsClick(find(QStringLiteral("teamCardJoinConfirm")));
    EXPECT_TRUE(state->submitting());
    EXPECT_EQ(find<OvixButton>(QStringLiteral("teamCardJoinConfirm"))->text(), QStringLiteral("提交中"));
    TwinShower::popNearest(sheet, {});
    friendsPump();
    ASSERT_TRUE(shown->waitDone());
    EXPECT_FALSE(state);
    // Releasing the IM step lets the submission go on to its POST, although the state that started
    // it no longer exists.
    imSide.settle();
    server.answerHeld(FakeReply::ok(R"({"team_id":"t1","intro":"late"})"));
    EXPECT_TRUE(spinUntil([this] { return requests(kApplyRoute) == 1; }))
        << "the application the user sent still goes through";
    friendsPump();
    EXPECT_TRUE(toasts().isEmpty());
}

} // namespace
} // namespace orvane::test
