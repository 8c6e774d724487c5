/*
 * Tests the rules behind a team's member menu, first as plain functions and then through the
 * member page. The page tests set what the fake server holds with serve, open the page and wait
 * for its load before touching rows. Rows are addressed by key in the list model, while request
 * counts, toasts and the page state show what an action did. teamEvent triggers reloads from
 * outside the page, and a manual clock moves the retry pause forward. Overrides such as teamReply
 * stay in force until reset, so a test clears them before it expects a good answer.
 */
#include "team_members_fixture.h"

#include "shot.h"
#include "teams/members/team_member_rules.h"
#include "ui/kit/batch_bar.h"
#include "ui/kit/ovix_button.h"

#include <QSignalSpy>

namespace orvane::test {
namespace {

// Compares the whole list from teamMemberMenu, so a wrong order fails as much as a wrong entry. A
// manager gets entries on ordinary members alone, the owner gets them on managers too, and neither
// gets them on themselves.
TEST(TeamMemberRulesTest, TheMenuFollowsTheViewersRoleInItsOrder)
{
    struct Case
    {
        const char *name;
        const char *viewer;
        const char *target;
        // self gives the target the viewer's own accid, cards lets the profile entry in, and muted
        // swaps mute for unmute.
        bool self, cards, muted;
        QStringList menu;
    };
    const Case cases[] = {
        {"manager on the owner", "manager", "owner", false, true, false, {}},
        {"manager on another manager", "manager", "manager", false, true, false, {}},
        {"manager on self", "manager", "manager", true, true, false, {}},
        {"owner on self", "owner", "owner", true, true, false, {}},
        {"member on a member", "member", "member", false, true, false, {}},
        {"manager on a member", "manager", "member", false, true, false, {"profile", "remove", "nick", "mute"}},
        {"manager on a muted member, cards closed", "manager", "member", false, false, true, {"remove", "nick", "unmute"}},
        {"owner on a member", "owner", "member", false, true, false,
         {"profile", "remove", "manager-on", "transfer", "nick", "mute"}},
        {"owner on a muted manager", "owner", "manager", false, false, true,
         {"remove", "manager-off", "transfer", "nick", "unmute"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const TeamViewer viewer{QStringLiteral("ov1"), QString::fromLatin1(c.viewer)};
        TeamMemberInfo target;
        // The accid is what tells "manager on self" from "manager on another manager", since the
        // roles are the same in both.
        target.accid = c.self ? QStringLiteral("ov1") : QStringLiteral("ov9");
        target.role = QString::fromLatin1(c.target);
        target.chatBanned = c.muted;
        QStringList values;
        for (const TeamMemberMenuEntry &entry : teamMemberMenu(viewer, target, c.cards))
            values.append(entry.value);
        EXPECT_EQ(values, c.menu);
        // Both functions have to agree: a member is actionable exactly when the menu has an entry.
        // Closed cards drop profile but leave remove, nick and unmute, so that member still
        // counts.
        EXPECT_EQ(teamMemberActionable(viewer, target), !c.menu.isEmpty());
    }
}

TEST(TeamMemberRulesTest, TheBatchReportListsEveryFailure)
{
    // Without failures the report stops after the count and has no separator.
    EXPECT_EQ(teamBatchRemoveReport(3, {}), QStringLiteral("成功 3 人"));
    // Failures keep the order given and are joined by "、"; a count of 0 is still written out.
    EXPECT_EQ(teamBatchRemoveReport(0, {QStringLiteral("甲（无权限）"), QStringLiteral("乙（无权限）")}),
              QStringLiteral("成功 0 人 / 失败：甲（无权限）、乙（无权限）"));
}

using TeamMembersPageTest = TeamMembersFixture;

TEST_F(TeamMembersPageTest, SectionsShowWhatIsThereAndAManagerGetsMenusOnlyOnOrdinaryMembers)
{
    // A card_disabled of 0 opens the member cards. It has to be set before the page loads the
    // team.
    extension = QStringLiteral(R"({"card_disabled":0})");
    serve(QStringLiteral("manager"), 4, 1); // ov100 owner, ov101 manager, ov102-103 members
    // Index 0 is the viewer ov1, so ov100 sits at 1 and ov103 at 4.
    served[4].muted = true; // ov103
    open();
    ASSERT_TRUE(waitLoaded());
    // Each section row comes right before its members, in the order owner, manager, member. The
    // viewer is listed under their own role, here ahead of ov101.
    EXPECT_EQ(rowKeys(), (QStringList{"teamAllSection-owner", "teamAllMember-ov100", "teamAllSection-manager",
                                      "teamAllMember-ov1", "teamAllMember-ov101", "teamAllSection-member",
                                      "teamAllMember-ov102", "teamAllMember-ov103"}));
    EXPECT_EQ(text(QStringLiteral("teamMembers-title")), QStringLiteral("群成员（5）")) << "entries, not member_count";
    EXPECT_FALSE(hasMenu(QStringLiteral("ov100"))) << "the owner";
    EXPECT_FALSE(hasMenu(QStringLiteral("ov101"))) << "another manager";
    EXPECT_FALSE(hasMenu(QStringLiteral("ov1"))) << "self";
    EXPECT_TRUE(hasMenu(QStringLiteral("ov102")));
    EXPECT_EQ(model()->rowAt(model()->rowOfKey("teamAllMember-ov103"))->subtitle, QStringLiteral("成员 · 已禁言"));
    // Rows are drawn from the model and have no widget of their own, which is why the tests click
    // them by key.
    EXPECT_EQ(window.findChildren<QWidget *>(QStringLiteral("teamAllMember-ov102")).size(), 0) << "painted rows";
    EXPECT_TRUE(shows(QStringLiteral("teamMembersManage")));
    {
        // The block ends the font's life before the steps that follow.
        ShotFont font;
        EXPECT_TRUE(shotShowsContent(window, QStringLiteral("team_members.png")));
    }
    // With member cards open a row tap opens the person.
    clickKey(QStringLiteral("teamAllMember-ov100"));
    EXPECT_EQ(opened, QStringList{QStringLiteral("ov100")});

    // A team of its owner alone still heads "成员", and nobody else has a menu for a member.
    stack->pop();
    // The popped page is gone only after the event loop has run, so pump before opening the next
    // one.
    friendsPump();
    extension.clear();
    // With 0 others the viewer is the team's single member.
    serve(QStringLiteral("owner"), 0);
    open();
    ASSERT_TRUE(waitLoaded());
    // The empty manager section is left out, while the member section keeps its heading.
    EXPECT_EQ(rowKeys(), (QStringList{"teamAllSection-owner", "teamAllMember-ov1", "teamAllSection-member"}));
    clickKey(QStringLiteral("teamAllMember-ov1"));
    EXPECT_EQ(opened.size(), 1) << "member cards are closed without an extension";
}

// Walks through a refused first load, a retry by hand that succeeds, and a quiet reload that is
// refused. The same 500 reply shows an error in the first case and leaves no trace in the last.
TEST_F(TeamMembersPageTest, AQuietReloadThatFailsKeepsTheListSilentlyAndAFirstLoadThatFailsSaysWhy)
{
    serve(QStringLiteral("owner"), 3);
    teamReply = FakeReply::json(500, R"({"code":500,"msg":"服务器开小差了"})");
    open();
    ASSERT_TRUE(waitLoaded());
    EXPECT_TRUE(shows(QStringLiteral("teamMembers-error")));
    EXPECT_EQ(text(QStringLiteral("teamMembers-error")), QStringLiteral("服务器开小差了"));
    EXPECT_FALSE(shows(QStringLiteral("teamMembersManage")));
    EXPECT_EQ(requests(kTeamRoute), 1) << "a server refusal is not retried";

    // Lift the refusal before the click, or the retry would get the same 500 again.
    teamReply.reset();
    friendsClick(find(QStringLiteral("teamMembers-retry")));
    ASSERT_TRUE(waitLoaded());
    ASSERT_TRUE(spinUntil([&] { return shows(QStringLiteral("teamMembers-list")); }));
    // The quiet reload below must leave exactly these keys.
    const QStringList before = rowKeys();

    teamReply = FakeReply::json(500, R"({"code":500,"msg":"服务器开小差了"})");
    teamEvent(QStringLiteral("t77"));
    // The three requests are the refused load, the retry by hand and the reload the event started.
    ASSERT_TRUE(spinUntil([&] { return requests(kTeamRoute) == 3; }));
    // A request counts as soon as it arrives, so pump to let the page handle the failed reply
    // before looking at it.
    friendsPump();
    EXPECT_TRUE(shows(QStringLiteral("teamMembers-list")));
    EXPECT_FALSE(shows(QStringLiteral("teamMembers-error")));
    EXPECT_EQ(rowKeys(), before);
    EXPECT_TRUE(toasts().isEmpty()) << toasts().join(',').toStdString();
}

TEST_F(TeamMembersPageTest, AFailureWorthRetryingIsTriedOnceMoreAfter400Ms)
{
    serve(QStringLiteral("owner"), 3);
    // The replies are handed out in turn: 503 for the first try, the team for the second.
    server.on(kTeamRoute, QList<FakeReply>{FakeReply::json(503, "{}"), FakeReply::ok(friendsJson(teamJson()))});
    open();
    // The one running timer is the pause before the second try; waiting for it shows that the 503
    // has been handled.
    ASSERT_TRUE(spinUntil([&] { return time.activeTimers() == 1; }));
    EXPECT_EQ(requests(kTeamRoute), 1);
    EXPECT_TRUE(page->state().loading()) << "the first failure is not shown";
    // 399 ms is the last moment without a second request; the 1 ms further down completes the 400.
    time.advance(std::chrono::milliseconds(399));
    friendsPump();
    EXPECT_EQ(requests(kTeamRoute), 1);
    time.advance(std::chrono::milliseconds(1));
    ASSERT_TRUE(waitLoaded());
    EXPECT_EQ(requests(kTeamRoute), 2);
    EXPECT_FALSE(page->state().error());
    // Three others and the viewer make 4.
    EXPECT_EQ(text(QStringLiteral("teamMembers-title")), QStringLiteral("群成员（4）"));

    // Failing twice shows the second failure.
    stack->pop();
    friendsPump();
    // This replaces the queue, so both tries now get 503, with a message for the page to show.
    server.on(kTeamRoute, FakeReply::json(503, R"({"code":503,"msg":"服务暂时不可用"})"));
    open();
    ASSERT_TRUE(spinUntil([&] { return time.activeTimers() == 1; }));
    time.advance(std::chrono::milliseconds(400));
    ASSERT_TRUE(waitLoaded());
    // Two requests from the first page and two from this one.
    EXPECT_EQ(requests(kTeamRoute), 4);
    EXPECT_EQ(text(QStringLiteral("teamMembers-error")), QStringLiteral("服务暂时不可用"));
}

// Events that arrive while a load is running are remembered as a single wish to load again. An
// event for the page's team or for no team counts, one for another team does not.
TEST_F(TeamMembersPageTest, TeamEventsDuringALoadGiveOneFollowUpLoad)
{
    serve(QStringLiteral("owner"), 3);
    // The unanswered request keeps the load running while the events come in.
    teamReply = FakeReply::never();
    open();
    ASSERT_TRUE(spinUntil([&] { return requests(kTeamRoute) == 1; }));
    teamEvent(QStringLiteral("t77"));
    teamEvent(std::nullopt);
    teamEvent(QStringLiteral("t77"));
    teamEvent(QStringLiteral("t88"));
    EXPECT_EQ(requests(kTeamRoute), 1) << "one load at a time";
    // Lift the override before answering the held request, since the follow-up load would
    // otherwise hang as well.
    teamReply.reset();
    server.answerHeld(FakeReply::ok(friendsJson(teamJson())));
    ASSERT_TRUE(spinUntil([&] { return requests(kTeamRoute) == 2; }));
    ASSERT_TRUE(waitLoaded());
    // Many rounds of the event loop give a surplus load the time to show up in the count.
    for (int i = 0; i < 20; ++i)
        friendsPump();
    EXPECT_EQ(requests(kTeamRoute), 2) << "the events collapse into one quiet load";

    teamEvent(QStringLiteral("t88"));
    EXPECT_EQ(requests(kTeamRoute), 2) << "another team's event";
    teamEvent(QString());
    // A missing team id, like std::nullopt above, may concern this team and therefore reloads it.
    ASSERT_TRUE(spinUntil([&] { return requests(kTeamRoute) == 3; })) << "an event naming no team";
}

// A reload must compare the new members with the old rows and touch just the difference. A model
// reset or removed and reinserted rows would fail here even if the final list looked right.
TEST_F(TeamMembersPageTest, AQuietReloadThatMutesOneMemberChangesOneRow)
{
    serve(QStringLiteral("owner"), 30);
    open();
    ASSERT_TRUE(waitLoaded());
    // The spies are made after the first load, so its filling of the model is not counted.
    QSignalSpy resets(model(), &QAbstractItemModel::modelReset);
    QSignalSpy inserted(model(), &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(model(), &QAbstractItemModel::rowsRemoved);
    QSignalSpy changedRows(model(), &QAbstractItemModel::dataChanged);
    // Changes the server's copy; the page learns of it through the reload.
    served[7].muted = true;
    teamEvent(QStringLiteral("t77"));
    ASSERT_TRUE(spinUntil([&] { return changedRows.size() > 0; }));
    friendsPump();
    EXPECT_EQ(resets.size(), 0);
    EXPECT_EQ(inserted.size(), 0);
    EXPECT_EQ(removed.size(), 0);
    ASSERT_EQ(changedRows.size(), 1);
    const int row = model()->rowOfKey(QStringLiteral("teamAllMember-") + served[7].accid);
    // Arguments 0 and 1 of dataChanged are the first and last changed index, so equal rows mean a
    // range of one.
    EXPECT_EQ(changedRows.at(0).at(0).toModelIndex().row(), row);
    EXPECT_EQ(changedRows.at(0).at(1).toModelIndex().row(), row);
    EXPECT_EQ(model()->rowAt(row)->subtitle, QStringLiteral("成员 · 已禁言"));
}

TEST_F(TeamMembersPageTest, RemovingAsksFirstMutingDoesNotAndAnEmptiedNicknameIsSent)
{
    serve(QStringLiteral("owner"), 3);
    open();
    ASSERT_TRUE(waitLoaded());

    clickKey(QStringLiteral("teamAllMenu-ov101"));
    tapWhenShown(QStringLiteral("teamAllMenuItem-mute"));
    // The first load and the one that follows the mute make 2.
    ASSERT_TRUE(spinUntil([&] { return requests("GET /api/v1/teams/t77") == 2; }));
    EXPECT_EQ(requests("POST /api/v1/teams/t77/members/ov101/chat-banned"), 1);
    EXPECT_TRUE(toasts().contains(QStringLiteral("已禁言 成员1")));
    // Let that reload end before opening another menu, because the list may still change under it.
    ASSERT_TRUE(waitLoaded());

    clickKey(QStringLiteral("teamAllMenu-ov102"));
    tapWhenShown(QStringLiteral("teamAllMenuItem-nick"));
    ASSERT_TRUE(spinUntil([&] { return find(QStringLiteral("teamAllNickInput")); }));
    find<QLineEdit>(QStringLiteral("teamAllNickInput"))->clear();
    tapWhenShown(QStringLiteral("teamAllNickSubmit"));
    ASSERT_TRUE(spinUntil([&] { return requests("PATCH /api/v1/teams/t77/members/ov102/nick") == 1; }));
    // The default "x" tells a missing team_nick from an empty one: a missing key would read "x",
    // while the emptied nickname reads as an empty string.
    EXPECT_EQ(QJsonDocument::fromJson(server.last().body).object().value("team_nick").toString("x"), QString());

    // Removal is tried twice, first declined and then confirmed, so the final count of one DELETE
    // shows that declining sent nothing.
    clickKey(QStringLiteral("teamAllMenu-ov101"));
    tapWhenShown(QStringLiteral("teamAllMenuItem-remove"));
    tapWhenShown(QStringLiteral("teamMembersRemoveConfirm-cancel"));
    EXPECT_EQ(requests("DELETE /api/v1/teams/t77/members/ov101"), 0) << "declined";
    clickKey(QStringLiteral("teamAllMenu-ov101"));
    tapWhenShown(QStringLiteral("teamAllMenuItem-remove"));
    EXPECT_EQ(text(QStringLiteral("teamConfirmText")), QStringLiteral("将 成员1 移出群聊？"));
    tapWhenShown(QStringLiteral("teamMembersRemoveConfirm"));
    // rowOfKey gives a negative row once the key has left the model.
    ASSERT_TRUE(spinUntil([&] { return model()->rowOfKey(QStringLiteral("teamAllMember-ov101")) < 0; }));
    EXPECT_EQ(requests("DELETE /api/v1/teams/t77/members/ov101"), 1);
    EXPECT_TRUE(toasts().contains(QStringLiteral("已移出 成员1")));
}

TEST_F(TeamMembersPageTest, TheEleventhPickIsRefusedAndOnlyMembersTheViewerMayRemoveArePicked)
{
    // The viewer and 14 others; twelve of these are ordinary members, enough to go past the limit
    // of 10.
    serve(QStringLiteral("manager"), 14, 1); // ov100 owner, ov101 manager, ov102-113 members
    open();
    ASSERT_TRUE(waitLoaded());
    friendsClick(find(QStringLiteral("teamMembersManage")));
    ASSERT_TRUE(page->state().batch());
    EXPECT_EQ(text(QStringLiteral("teamMembersBatchCount")), QStringLiteral("已选 0/10"));
    // These clicks land on rows the viewer has no menu for, and in batch mode they must not select
    // either.
    for (const char *blocked : {"ov100", "ov101", "ov1"})
        clickKey(QStringLiteral("teamAllMember-") + blocked);
    EXPECT_TRUE(page->state().selected().isEmpty()) << "owner, another manager and self are not picked";
    // ov102 to ov111 are ten picks and fill the selection exactly.
    for (int i = 102; i < 112; ++i)
        clickKey(QStringLiteral("teamAllMember-ov%1").arg(i));
    EXPECT_EQ(text(QStringLiteral("teamMembersBatchCount")), QStringLiteral("已选 10/10"));
    // The eleventh pick leaves the selection as it was and says why in a toast.
    clickKey(QStringLiteral("teamAllMember-ov112"));
    EXPECT_EQ(page->state().selected().size(), 10);
    EXPECT_FALSE(page->state().selected().contains(QStringLiteral("ov112")));
    EXPECT_TRUE(toasts().contains(QStringLiteral("一次最多 10 人")));
    {
        ShotFont font;
        EXPECT_TRUE(shotShowsContent(window, QStringLiteral("team_members_batch.png")));
    }
    // Clicking the check of a picked member drops them. That brings the selection to 9, so ov112
    // now fits and it is back at 10.
    clickKey(QStringLiteral("teamAllCheck-ov105"));
    clickKey(QStringLiteral("teamAllMember-ov112"));
    EXPECT_TRUE(page->state().selected().contains(QStringLiteral("ov112")));
    EXPECT_FALSE(page->state().selected().contains(QStringLiteral("ov105")));
    EXPECT_EQ(page->state().selected().size(), 10);
}

// Opens the page once for each role and reads the buttons off the bar. The order of the buttons is
// compared too.
TEST_F(TeamMembersPageTest, TheBatchBarOffersMutingToTheOwnerOnly)
{
    struct Case
    {
        const char *role;
        QStringList buttons;
    };
    const Case cases[] = {
        {"manager", {"teamMembersBatchRemove"}},
        {"owner", {"teamMembersBatchMute", "teamMembersBatchUnmute", "teamMembersBatchRemove"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.role);
        serve(QString::fromLatin1(c.role), 4);
        open();
        ASSERT_TRUE(waitLoaded());
        friendsClick(find(QStringLiteral("teamMembersManage")));
        auto *bar = find<OvixBatchBar>(QStringLiteral("teamMembersBatchBar"));
        ASSERT_TRUE(bar);
        QStringList shown;
        for (const OvixButton *button : bar->findChildren<OvixButton *>()) {
            shown.append(button->objectName());
            EXPECT_FALSE(button->hasAction()) << "nothing picked yet";
        }
        EXPECT_EQ(shown, c.buttons);
        // One pick is enough to put the number on the button and give it an action.
        clickKey(QStringLiteral("teamAllMember-ov103"));
        auto *remove = find<OvixButton>(QStringLiteral("teamMembersBatchRemove"));
        EXPECT_EQ(remove->text(), QStringLiteral("移出群聊(1)"));
        EXPECT_TRUE(remove->hasAction());
        EXPECT_EQ(find<QWidget>(QStringLiteral("teamMembersManage"))->property("text").toString(), QStringLiteral("取消"));
        // Close the page so that the next role starts with a fresh one and an empty selection.
        stack->pop();
        friendsPump();
    }
}

// Refused removals do not stop the batch: each pick is tried, the failures are gathered into one
// report, and the page then leaves batch mode and loads once.
TEST_F(TeamMembersPageTest, ABatchRemovalWhereEveryRequestFailsStillReportsLeavesBatchModeAndReloads)
{
    serve(QStringLiteral("owner"), 4);
    open();
    ASSERT_TRUE(waitLoaded());
    friendsClick(find(QStringLiteral("teamMembersManage")));
    // Picked in reverse on purpose, so that the order of the requests below can only come from the
    // list.
    clickKey(QStringLiteral("teamAllMember-ov102"));
    clickKey(QStringLiteral("teamAllMember-ov101"));
    removeReply = FakeReply::json(403, R"({"code":403,"msg":"无权限"})");
    // Taken before the removal, so loads + 1 stands for the single reload after the whole batch.
    const int loads = requests(kTeamRoute);
    friendsClick(find(QStringLiteral("teamMembersBatchRemove")));
    EXPECT_EQ(text(QStringLiteral("teamConfirmText")), QStringLiteral("将 2 人移出群聊？"));
    tapWhenShown(QStringLiteral("teamMembersBatchRemoveConfirm"));
    ASSERT_TRUE(spinUntil([&] { return requests(kTeamRoute) == loads + 1; }));
    ASSERT_TRUE(waitLoaded());
    EXPECT_TRUE(toasts().contains(QStringLiteral("成功 0 人 / 失败：成员1（无权限）、成员2（无权限）")))
        << toasts().join('|').toStdString();
    EXPECT_FALSE(page->state().batch());
    EXPECT_FALSE(find(QStringLiteral("teamMembersBatchBar")));
    // In the list's order, one request each.
    QStringList order;
    // The last part of the path is the accid, as in /api/v1/teams/t77/members/ov101.
    for (const RecordedRequest &request : server.requests())
        if (request.method == "DELETE")
            order.append(request.path.section('/', -1));
    EXPECT_EQ(order, (QStringList{"ov101", "ov102"}));
}

// Unlike removal, muting sends the whole selection in one body, in the order of the picks and not
// of the list.
TEST_F(TeamMembersPageTest, TheOwnerMutesTheSelectionWithOneRequest)
{
    serve(QStringLiteral("owner"), 4);
    server.on(QStringLiteral("POST /api/v1/teams/t77/members/batch-chat-banned"), FakeReply::ok());
    open();
    ASSERT_TRUE(waitLoaded());
    friendsClick(find(QStringLiteral("teamMembersManage")));
    clickKey(QStringLiteral("teamAllMember-ov103"));
    clickKey(QStringLiteral("teamAllMember-ov101"));
    friendsClick(find(QStringLiteral("teamMembersBatchMute")));
    tapWhenShown(QStringLiteral("teamMembersBatchMuteConfirm"));
    ASSERT_TRUE(spinUntil([&] { return !page->state().batch(); }));
    const QJsonObject body = QJsonDocument::fromJson(server.last().method == "POST" ? server.last().body : QByteArray()).object();
    EXPECT_EQ(requests("POST /api/v1/teams/t77/members/batch-chat-banned"), 1);
    // Search all requests by path, as the mute need not be the last one sent.
    for (const RecordedRequest &request : server.requests())
        if (request.path.endsWith("batch-chat-banned")) {
            const QJsonObject sent = QJsonDocument::fromJson(request.body).object();
            EXPECT_EQ(sent.value("accids").toArray(), (QJsonArray{"ov103", "ov101"}));
            EXPECT_TRUE(sent.value("chat_banned").toBool());
        }
    EXPECT_TRUE(toasts().contains(QStringLiteral("已禁言 2 名成员")));
}

TEST_F(TeamMembersPageTest, RemarksComeFromAtMostTwentyFriendPages)
{
    serve(QStringLiteral("member"), 3);
    // Each page claims that another follows, so just the page's own limit of 20 ends the load.
    server.on(QStringLiteral("GET /api/v1/friends"), [](const RecordedRequest &) {
        QJsonObject friendRow = friendJson("ov101", "成员1");
        // The spaces around the remark must be gone in the title, and the remark takes the place
        // of the name.
        friendRow.insert("remark", "  老王  ");
        return FakeReply::ok(friendsJson(QJsonObject{{"items", QJsonArray{friendRow}}, {"has_more", true},
                                                     {"next_token", "more"}}));
    });
    open();
    ASSERT_TRUE(waitLoaded());
    EXPECT_EQ(requests("GET /api/v1/friends"), 20);
    EXPECT_EQ(model()->rowAt(model()->rowOfKey("teamAllMember-ov101"))->title, QStringLiteral("老王"));
    EXPECT_FALSE(hasMenu(QStringLiteral("ov102"))) << "an ordinary member acts on nobody";
    EXPECT_FALSE(shows(QStringLiteral("teamMembersManage")));
}

// Closes the page at four points where work is still under way, then releases all that was
// pending. Nothing may reload or raise a toast afterwards, but removals already confirmed still
// run to their end.
TEST_F(TeamMembersPageTest, APageClosedMidRequestChangesNothingAfterwards)
{
    enum class Moment { FirstLoad, RetryPause, Action, BatchRemoval };
    for (const Moment moment : {Moment::FirstLoad, Moment::RetryPause, Moment::Action, Moment::BatchRemoval}) {
        SCOPED_TRACE(int(moment));
        serve(QStringLiteral("owner"), 4);
        // The overrides of the round before would otherwise reach into this one.
        teamReply.reset();
        removeReply.reset();
        if (moment == Moment::FirstLoad)
            teamReply = FakeReply::never();
        if (moment == Moment::RetryPause)
            teamReply = FakeReply::json(503, "{}");
        open();
        if (moment == Moment::RetryPause)
            ASSERT_TRUE(spinUntil([&] { return time.activeTimers() == 1; }));
        if (moment == Moment::Action || moment == Moment::BatchRemoval) {
            ASSERT_TRUE(waitLoaded());
            // Set after the load, so that the removal hangs until the page is closed.
            removeReply = FakeReply::never();
            if (moment == Moment::Action) {
                clickKey(QStringLiteral("teamAllMenu-ov101"));
                tapWhenShown(QStringLiteral("teamAllMenuItem-remove"));
                tapWhenShown(QStringLiteral("teamMembersRemoveConfirm"));
            } else {
                friendsClick(find(QStringLiteral("teamMembersManage")));
                clickKey(QStringLiteral("teamAllMember-ov101"));
                clickKey(QStringLiteral("teamAllMember-ov102"));
                friendsClick(find(QStringLiteral("teamMembersBatchRemove")));
                tapWhenShown(QStringLiteral("teamMembersBatchRemoveConfirm"));
            }
            // The load of this round came after any earlier DELETE, so a DELETE in last place
            // belongs to this round. In the batch it is the first of two.
            ASSERT_TRUE(spinUntil([&] { return server.requests().last().method == "DELETE"; }));
        }
        const int loads = requests(kTeamRoute);
        stack->pop();
        friendsPump();
        // The page must really be gone, or the checks below would prove nothing.
        ASSERT_FALSE(page);
        // From here on a stray request would get a normal answer and show in the counts.
        teamReply.reset();
        removeReply.reset();
        server.answerHeld(FakeReply::ok(friendsJson(teamJson())));
        // 500 ms is past the 400 ms pause, so a retry left behind would fire now.
        time.advance(std::chrono::milliseconds(500));
        teamEvent(QStringLiteral("t77"));
        for (int i = 0; i < 20; ++i)
            friendsPump();
        EXPECT_EQ(requests(kTeamRoute), loads) << "nothing reloads for a closed page";
        EXPECT_TRUE(toasts().isEmpty()) << toasts().join('|').toStdString();
        // ov102 comes second in the batch, so its request goes out after the page has closed.
        if (moment == Moment::BatchRemoval)
            EXPECT_EQ(requests("DELETE /api/v1/teams/t77/members/ov102"), 1) << "confirmed removals go on";
    }
}

} // namespace
} // namespace orvane::test
