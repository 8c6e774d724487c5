/*
 * Tests the team profile card as ov1 sees it: the member strip, the actions for each role, loading
 * and retrying, inviting, leaving and hiding. A test scripts kTeamRoute, opens the page, which
 * starts a load, and calls waitLoaded() before it looks at widgets. Work that changes the team is
 * judged by what follows it, such as a toast, another request on kTeamRoute, an entry in exits or
 * the result the page closes with. Several tests run many cases on one fixture, so they pop the
 * page after each case and compare request counts with a baseline.
 */
#include "team_profile_fixture.h"

#include "friends/friend_picker_page.h"
#include "im/hidden/hidden_controller.h"
#include "im/hidden/hidden_records.h"
#include "im/hidden/hidden_store.h"
#include "manual_time.h"
#include "platform/memory_secure_storage.h"
#include "shot.h"
#include "ui/kit/ovix_button.h"

namespace orvane::test {
namespace {

using TeamProfilePageTest = TeamProfileFixture;

// The strip has a fixed number of places, and the invite tile uses one of them when inviting is
// allowed.
TEST_F(TeamProfilePageTest, TheMemberStripShowsWhatFitsAndTheInviteTileWhenInvitingIsAllowed)
{
    struct Case
    {
        const char *name;
        int members;    // the user included
        int inviteMode; // for an ordinary member
        int tiles;
        bool invite, more, closedLine;
    };
    // The collapsed strip has 20 places. With invites allowed, 19 members and the invite tile fill
    // it, so 25 members need the "more" entry and 19 do not. With invites closed all 20 places go
    // to members, so 20 just fit and 21 do not.
    const Case cases[] = {
        {"25, invites allowed", 25, 1, 19, true, true, false},
        {"20, invites closed", 20, 0, 20, false, false, true},
        {"21, invites closed", 21, 0, 20, false, true, true},
        {"19, invites allowed", 19, 1, 19, true, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // teamJson() adds ov1 itself, so one fewer is passed for the others.
        server.on(kTeamRoute, FakeReply::ok(teamJson(QStringLiteral("周末徒步"), QStringLiteral("member"),
                                                     c.members - 1, c.inviteMode)));
        open();
        ASSERT_TRUE(waitLoaded());
        TeamMemberGrid *grid = page->memberGrid();
        // The title counts the whole team, not the tiles that happen to fit.
        EXPECT_EQ(text(QStringLiteral("teamProfile-title")), QStringLiteral("聊天信息(%1)").arg(c.members));
        EXPECT_EQ(grid->tileCount(), c.tiles);
        EXPECT_EQ(grid->hasInvite(), c.invite);
        EXPECT_EQ(shows(QStringLiteral("teamMoreMembers")), c.more);
        EXPECT_EQ(shows(QStringLiteral("teamInviteClosed")), c.closedLine);
        EXPECT_EQ(window.findChildren<QWidget *>(QStringLiteral("teamMember-ov100")).size(), 0) << "tiles are painted, not widgets";
        // The owner leads the strip.
        EXPECT_EQ(grid->keys().value(0), QStringLiteral("teamMember-ov100"));
        if (c.more) {
            ShotFont font;
            EXPECT_TRUE(shotShowsContent(window, QStringLiteral("team_profile_strip.png")));
            friendsClick(find(QStringLiteral("teamMoreMembers")));
            EXPECT_TRUE(shotShowsContent(window, QStringLiteral("team_profile_expanded.png")));
            // Expanding shows one tile per member. The invite tile is counted separately and stays
            // as it was.
            EXPECT_EQ(grid->tileCount(), c.members);
            EXPECT_EQ(grid->hasInvite(), c.invite);
            EXPECT_FALSE(shows(QStringLiteral("teamMoreMembers")));
        }
        stack->pop();
        friendsPump();
    }
}

TEST_F(TeamProfilePageTest, AFailedLoadSaysWhyAndRetries)
{
    struct Case
    {
        const char *name;
        FakeReply reply;
        QString shown;
    };
    // A 404 gets the fixed "not found" text and an exception name is replaced by the general
    // failure text. A readable message from the server is shown as it is.
    const Case cases[] = {
        {"unknown team", FakeReply::json(404, R"({"code":404,"msg":"team not found"})"), kTeamNotFoundText},
        {"a raw exception", FakeReply::json(500, R"({"code":500,"msg":"NullPointerException at line 3"})"),
         kTeamLoadFailedText},
        {"a server text", FakeReply::json(500, R"({"code":500,"msg":"服务器开小差了"})"), QStringLiteral("服务器开小差了")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The first reply serves the opening load and the second the retry, so both come from the
        // same page.
        server.on(kTeamRoute, QList<FakeReply>{c.reply, FakeReply::ok(teamJson(QStringLiteral("周末"), "member", 3))});
        open();
        ASSERT_TRUE(waitLoaded());
        EXPECT_TRUE(shows(QStringLiteral("teamProfile-error")));
        EXPECT_EQ(text(QStringLiteral("teamProfile-error")), c.shown);
        // The title has no number while no team is loaded. After the retry it shows 4, that is
        // three others and the user.
        EXPECT_EQ(text(QStringLiteral("teamProfile-title")), QStringLiteral("聊天信息"));
        // Converted to std::string because comparing two char pointers with == would compare
        // addresses, not text.
        if (std::string(c.name) == "unknown team") {
            ShotFont font;
            EXPECT_TRUE(shotShowsContent(window, QStringLiteral("team_profile_404.png")));
        }
        friendsClick(find(QStringLiteral("teamProfile-retry")));
        ASSERT_TRUE(waitLoaded());
        EXPECT_TRUE(shows(QStringLiteral("teamSectionMembers")));
        EXPECT_EQ(text(QStringLiteral("teamProfile-title")), QStringLiteral("聊天信息(4)"));
        stack->pop();
        friendsPump();
    }
}

// The role of ov1 decides which actions are offered, and exactly one role may dismiss the team.
TEST_F(TeamProfilePageTest, TheActionBlockFollowsTheRole)
{
    struct Case
    {
        const char *role;
        bool console, leave, dismiss, transfer;
    };
    // An owner cannot simply leave and is offered dismissing or transferring instead. A manager
    // gets the console like an owner but leaves like a member.
    const Case cases[] = {
        {"owner", true, false, true, true},
        {"manager", true, true, false, false},
        {"member", false, true, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.role);
        server.on(kTeamRoute, FakeReply::ok(teamJson(QStringLiteral("周末徒步"), QString::fromLatin1(c.role), 4)));
        open();
        ASSERT_TRUE(waitLoaded());
        EXPECT_EQ(shows(QStringLiteral("teamConsoleEntry")), c.console);
        EXPECT_EQ(shows(QStringLiteral("teamLeave")), c.leave);
        EXPECT_EQ(shows(QStringLiteral("teamDismiss")), c.dismiss);
        EXPECT_EQ(shows(QStringLiteral("teamTransfer")), c.transfer);
        EXPECT_TRUE(shows(QStringLiteral("teamEnterChat")));
        EXPECT_FALSE(shows(QStringLiteral("teamHiddenToggle"))) << "no hidden controller is published";
        ShotFont font;
        EXPECT_TRUE(shotShowsContent(*page, QStringLiteral("team_profile_%1.png").arg(QString::fromLatin1(c.role))));
        stack->pop();
        friendsPump();
    }
}

// Three events differ in one point each, so the test can tell whether the page looks at both the
// team and the removed accounts.
TEST_F(TeamProfilePageTest, LiveEventsCloseTheCardOnlyForTheUsersOwnRemoval)
{
    server.on(kTeamRoute, FakeReply::ok(teamJson(QStringLiteral("周末"), "member", 3)));
    open();
    ASSERT_TRUE(waitLoaded());
    const int loads = server.count(kTeamRoute);

    // It names ov1 as removed, but in team t99, so matching on the account alone would wrongly
    // close the page.
    Q_EMIT events.events(TeamRefresh{QStringLiteral("t99"), TeamExitKind::Kicked, {QStringLiteral("ov1")}});
    friendsPump();
    EXPECT_EQ(server.count(kTeamRoute), loads) << "another team's event is ignored";

    // The right team but another member: the page reloads its data and stays open.
    Q_EMIT events.events(TeamRefresh{QStringLiteral("t77"), TeamExitKind::Kicked, {QStringLiteral("ov101")}});
    ASSERT_TRUE(spinUntil([&] { return server.count(kTeamRoute) == loads + 1; })) << "another member's kick reloads";
    ASSERT_TRUE(waitLoaded());
    EXPECT_FALSE(pushed->done());

    Q_EMIT events.events(TeamRefresh{QStringLiteral("t77"), TeamExitKind::Kicked, {QStringLiteral("ov1")}});
    ASSERT_TRUE(spinUntil([&] { return pushed->done(); }));
    // The page closes with the kind of exit as a string, and teamProfileExitOf() turns that result
    // back into the enum.
    EXPECT_EQ(pushed->value().value_or(QVariant()).toString(), QStringLiteral("kicked"));
    EXPECT_EQ(teamProfileExitOf(pushed->value().value_or(QVariant())), TeamExitKind::Kicked);
}

TEST_F(TeamProfilePageTest, OfTwoOverlappingLoadsTheLaterOneShowsWhateverFinishesLast)
{
    // The first load is left hanging and the second is answered at once, which lets the test
    // reverse the order in which they finish.
    server.on(kTeamRoute, QList<FakeReply>{FakeReply::never(),
                                           FakeReply::ok(teamJson(QStringLiteral("新名字"), "member", 3))});
    open();
    page->state().load(); // a second load while the first still runs
    // Loading has to end with the second answer, although the first request is still open.
    ASSERT_TRUE(waitLoaded());
    EXPECT_EQ(page->state().team()->name, QStringLiteral("新名字"));
    // The first, older answer lands last.
    server.answerHeld(FakeReply::ok(teamJson(QStringLiteral("旧名字"), "member", 2)));
    friendsPump();
    ASSERT_TRUE(spinUntil([&] { return server.count(kTeamRoute) == 2; }));
    // Nothing visible should happen, so there is no condition to wait for. The repeated pumps give
    // the old answer time to do damage.
    for (int i = 0; i < 20; ++i)
        friendsPump();
    EXPECT_EQ(page->state().team()->name, QStringLiteral("新名字"));
    EXPECT_EQ(text(QStringLiteral("teamNameRow-value")), QStringLiteral("新名字"));
    // The new team has three others and ov1, so 4. The older answer would have given 3.
    EXPECT_EQ(text(QStringLiteral("teamProfile-title")), QStringLiteral("聊天信息(4)"));
}

TEST_F(TeamProfilePageTest, InvitingThreeFriendsOfWhomOneIsInSaysSo)
{
    // These friends fill the picker. None of them is in the served team, and the reply below
    // decides who counts as already in.
    friends = {{QStringLiteral("ov5"), QStringLiteral("五号")},
               {QStringLiteral("ov6"), QStringLiteral("六号")},
               {QStringLiteral("ov7"), QStringLiteral("七号")}};
    server.on(kTeamRoute, FakeReply::ok(teamJson(QStringLiteral("周末"), "member", 3)));
    server.on(QStringLiteral("POST /api/v1/teams/t77/members"),
              FakeReply::ok(R"({"added":["ov5","ov7"],"skipped":["ov6"]})"));
    open();
    ASSERT_TRUE(waitLoaded());
    const int loads = server.count(kTeamRoute);
    // Tiles are not widgets of their own, so the grid is told which key was tapped.
    page->memberGrid()->tap(QStringLiteral("teamInvite"));
    friendsPump();
    auto *picker = dynamic_cast<FriendPickerPage *>(top());
    ASSERT_TRUE(picker);
    ASSERT_TRUE(spinUntil([picker] { return !picker->state()->loading(); }));
    // Clicked in a different order than the list has, so that the order of the sent accounts below
    // means something.
    for (const char *accid : {"ov7", "ov5", "ov6"})
        picker->clickFriend(QString::fromLatin1(accid));
    friendsPump();
    friendsClick(picker->confirmButton());
    // The numbers come from the server's answer, two added and one skipped, and not from the three
    // that were chosen.
    ASSERT_TRUE(spinUntil([this] { return toasts().contains(QStringLiteral("已邀请 2 人，已在群里 1 人")); }));
    // As the picker hands them over: in its list's order.
    EXPECT_EQ(bodyOf(QStringLiteral("POST /api/v1/teams/t77/members")).value("accids").toVariant().toStringList(),
              (QStringList{"ov5", "ov6", "ov7"}));
    EXPECT_TRUE(spinUntil([&] { return server.count(kTeamRoute) == loads + 1; })) << "the team reloads";
}

// Going back from the picker is not an empty choice to be sent. No invite request may leave at
// all.
TEST_F(TeamProfilePageTest, APickerClosedWithoutAChoiceInvitesNobody)
{
    server.on(kTeamRoute, FakeReply::ok(teamJson(QStringLiteral("周末"), "member", 3)));
    open();
    ASSERT_TRUE(waitLoaded());
    page->memberGrid()->tap(QStringLiteral("teamInvite"));
    friendsPump();
    ASSERT_TRUE(dynamic_cast<FriendPickerPage *>(top()));
    stack->pop();
    for (int i = 0; i < 4; ++i)
        friendsPump();
    EXPECT_EQ(server.count(QStringLiteral("POST /api/v1/teams/t77/members")), 0);
}

// Leaving by one's own wish takes a confirmation first, then the server call, and after its
// success the notice and the closing.
TEST_F(TeamProfilePageTest, LeavingAnnouncesTheExitAndClosesWithTrue)
{
    server.on(kTeamRoute, FakeReply::ok(teamJson(QStringLiteral("周末徒步"), "member", 3)));
    server.on(QStringLiteral("POST /api/v1/teams/t77/leave"), FakeReply::ok());
    open();
    ASSERT_TRUE(waitLoaded());
    friendsClick(find(QStringLiteral("teamLeave")));
    tapWhenShown(QStringLiteral("teamLeaveConfirm"));
    ASSERT_TRUE(spinUntil([this] { return pushed->done(); }));
    // The result is true here, unlike the string given when the user is removed by others.
    EXPECT_EQ(pushed->value().value_or(QVariant()), QVariant(true));
    ASSERT_EQ(exits.size(), 1);
    EXPECT_EQ(exits[0].teamId, QStringLiteral("t77"));
    EXPECT_EQ(exits[0].kind, TeamExitKind::Left);
    // The notice carries the name the team had on the page, so a receiver need not ask for a team
    // the user has left.
    EXPECT_EQ(exits[0].name, QStringLiteral("周末徒步"));
}

// If the server refuses, the user is still in the team, so the page stays open and no exit may be
// announced.
TEST_F(TeamProfilePageTest, AFailedLeaveKeepsThePage)
{
    server.on(kTeamRoute, FakeReply::ok(teamJson(QStringLiteral("周末"), "member", 3)));
    server.on(QStringLiteral("POST /api/v1/teams/t77/leave"), failure());
    open();
    ASSERT_TRUE(waitLoaded());
    friendsClick(find(QStringLiteral("teamLeave")));
    tapWhenShown(QStringLiteral("teamLeaveConfirm"));
    ASSERT_TRUE(spinUntil([this] { return toasts().contains(QStringLiteral("服务器开小差了")); }));
    EXPECT_FALSE(pushed->done());
    EXPECT_TRUE(exits.isEmpty());
}

// A page closed while its call runs changes nothing when the answer comes.
TEST_F(TeamProfilePageTest, APageClosedDuringItsWorkChangesNothing)
{
    enum class Work { Load, Leave, Invite };
    for (const Work work : {Work::Load, Work::Leave, Work::Invite}) {
        SCOPED_TRACE(int(work));
        // The fixture lives through all three rounds, so the notices are emptied to judge each
        // round by itself.
        exits.clear();
        // In the load round the team itself is what hangs. The other two need a loaded page before
        // their work can start.
        server.on(kTeamRoute, work == Work::Load ? FakeReply::never()
                                                 : FakeReply::ok(teamJson(QStringLiteral("周末"), "member", 3)));
        server.on(QStringLiteral("POST /api/v1/teams/t77/leave"), FakeReply::never());
        server.on(QStringLiteral("POST /api/v1/teams/t77/members"), FakeReply::never());
        open();
        if (work != Work::Load)
            ASSERT_TRUE(waitLoaded());
        if (work == Work::Leave) {
            friendsClick(find(QStringLiteral("teamLeave")));
            tapWhenShown(QStringLiteral("teamLeaveConfirm"));
            // The page may be closed only after the request has reached the server, or there would
            // be no answer left to arrive late.
            ASSERT_TRUE(spinUntil([this] { return server.count(QStringLiteral("POST /api/v1/teams/t77/leave")) == 1; }));
        }
        if (work == Work::Invite) {
            // Calls the state directly, since the way through the friend picker is tested above
            // and does not matter here.
            page->state().invite({QStringLiteral("ov5")});
            ASSERT_TRUE(spinUntil([this] { return server.count(QStringLiteral("POST /api/v1/teams/t77/members")) == 1; }));
        }
        const int loads = server.count(kTeamRoute);
        stack->pop();
        friendsPump();
        EXPECT_FALSE(page) << "the page is gone";
        // Each round is answered with a success, because that is the answer with visible effects:
        // an exit notice, a toast or a reload.
        server.answerHeld(work == Work::Invite ? FakeReply::ok(R"({"added":["ov5"],"skipped":[]})")
                                               : work == Work::Leave ? FakeReply::ok()
                                                                     : FakeReply::ok(teamJson("周末", "member", 3)));
        for (int i = 0; i < 10; ++i)
            friendsPump();
        EXPECT_TRUE(exits.isEmpty());
        // A successful invite normally reloads the team, so an extra request here would mean that
        // the closed page went on working.
        EXPECT_EQ(server.count(kTeamRoute), loads) << "no reload after the page went";
        EXPECT_FALSE(toasts().contains(QStringLiteral("已退出群聊")));
        EXPECT_FALSE(toasts().contains(QStringLiteral("已邀请 1 人")));
    }
}

// The row depends on a controller being registered for the whole program, so the test registers
// one and has to take it back at the end.
TEST_F(TeamProfilePageTest, TheHideRowShowsWhileAControllerIsPublished)
{
    ManualTime time;
    server.on(QStringLiteral("GET /api/v1/me/hidden-conversations"), FakeReply::ok(R"({"mode":"device","keys":[]})"));
    auto controller = std::make_unique<HiddenConversationController>(
        createHiddenConversationStore(std::make_shared<MemorySecureStorage>()),
        std::make_shared<HiddenRecordsClient>(server.baseUrl(), HiddenRecordsClient::kTimeLimit, time), time);
    // The controller is attached to the account before it is registered, so the page meets one
    // that is ready to use.
    runTask(controller->attach(QStringLiteral("ov1"), QStringLiteral("tok")));
    registerHiddenConversationController(controller.get());
    bool muted = false;
    // Records what the controller asks for, which shows that hiding also reaches the mute side.
    controller->bindMuteHandler([&muted](QString, bool on) -> QCoro::Task<void> {
        muted = on;
        co_return;
    });
    server.on(kTeamRoute, FakeReply::ok(teamJson(QStringLiteral("周末"), "member", 3)));
    open();
    ASSERT_TRUE(waitLoaded());
    EXPECT_TRUE(shows(QStringLiteral("teamHiddenToggle")));
    friendsClick(find(QStringLiteral("teamHiddenToggle")));
    // The controller knows conversations by a key with a type prefix, so team t77 becomes
    // "team:t77".
    ASSERT_TRUE(spinUntil([&] { return controller->contains(QStringLiteral("team:t77")); }));
    EXPECT_TRUE(muted) << "hiding mutes the conversation";
    stack->pop();
    friendsPump();
    // The registration holds a plain pointer while the unique_ptr frees the controller when the
    // test ends, so it is removed first. The page is popped before that, as it may still use the
    // controller.
    unregisterHiddenConversationController(controller.get());
}

} // namespace
} // namespace orvane::test
