#include "team_profile_fixture.h"

#include "imsdk/nim_login_service.h"
#include "imsdk_client/nim_script.h"
#include "imsdk_service/im_service_side.h"
#include "imsdk_service/service_rules.h"
#include "imsdk_service/service_accounts.h"
#include "imsdk_standin/standin_nim_sdk.h"
#include "im/teams/team_ops.h"
#include "manual_time.h"

namespace orvane::test {
namespace {

const QString kOwnNick = QStringLiteral("PATCH /api/v1/teams/t77/members/ov1/nick");
const QString kOtherNick = QStringLiteral("PATCH /api/v1/teams/t77/members/ov101/nick");

// The card with the IM side of the stand-in service, signed in as "ov1".
class TeamNickTest : public TeamProfileFixture
{
protected:
    TeamNickTest() : service(std::make_shared<ImServiceSide>(QStringLiteral("app-key-test"), time, permissiveServiceRules())), sdk(service, time)
    {
        // The account has to exist in the service before the login below can succeed.
        service->accounts().add(QStringLiteral("ov1"), QStringLiteral("tok-ov1"));
        NimInitOptions options;
        options.appKey = QStringLiteral("app-key-test");
        options.sdkRootDir = QStringLiteral("/tmp/nim-team-nick-test");
        EXPECT_TRUE(runTask(sdk.initialize(options)).ok());
        EXPECT_TRUE(runTask(sdk.loginService().login(QStringLiteral("ov1"), QStringLiteral("tok-ov1"), {})).ok());
        server.on(kOwnNick, FakeReply::ok());
        server.on(kOtherNick, FakeReply::ok());
    }

    // The role is the one ov1 holds in the served team. The route has to be set first, because
    // opening the page loads the team.
    TeamProfilePage *openAs(const QString &role)
    {
        server.on(kTeamRoute, FakeReply::ok(teamJson(QStringLiteral("周末"), role, 3)));
        TeamProfileInputs given = inputs();
        given.teamOps = std::make_shared<NimTeamOps>(sdk);
        open(std::move(given));
        EXPECT_TRUE(waitLoaded());
        return page;
    }

    // Taps the member's tile and saves the nickname in the dialog that opens.
    void saveNickFor(const QString &accid, const QString &nick)
    {
        page->memberGrid()->tap(QStringLiteral("teamMember-") + accid);
        ASSERT_TRUE(spinUntil([this] { return shows(QStringLiteral("teamNickInput")); }));
        auto *field = find<QLineEdit>(QStringLiteral("teamNickInput"));
        // Selecting the old text first makes the typed nickname replace it and not extend it.
        field->selectAll();
        friendsType(field, nick);
        friendsClick(find(QStringLiteral("teamNickSubmit")));
    }

    // The order of these three matters. Members are constructed from top to bottom, the service
    // needs the clock, and the SDK needs both. They are destroyed in reverse, so the SDK goes
    // first.
    ManualTime time;
    std::shared_ptr<ImServiceSide> service;
    StandInNimSdk sdk;
};

TEST_F(TeamNickTest, TheImSideRefusingTheOwnNicknameStopsTheSave)
{
    struct Case
    {
        int code;
        QString shown;
    };
    // Code 109432 has a message of its own, while 500 gets the general failure text. The raw text
    // "refused" is not what the user is expected to see.
    const Case cases[] = {
        {109432, QStringLiteral("只有群主或管理员可以修改群昵称")},
        {500, QStringLiteral("修改群昵称失败")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.code);
        // Scripted anew in each round, so that the save made in this round is the one refused.
        sdk.script().add(NimOp::UpdateSelfTeamMemberInfo, NimScriptedAnswer::failure(c.code, QStringLiteral("refused")));
        openAs(QStringLiteral("member"));
        saveNickFor(QStringLiteral("ov1"), QStringLiteral("小一"));
        ASSERT_TRUE(spinUntil([&] { return toasts().contains(c.shown); }));
        EXPECT_EQ(server.count(kOwnNick), 0) << "the product server never hears of it";
        stack->pop();
        friendsPump();
    }
}

TEST_F(TeamNickTest, TheOwnNicknameGoesToTheImSideFirstAnOwnerRenamingAnotherOnlyToTheServer)
{
    openAs(QStringLiteral("owner"));
    // Taken as a baseline, so the check below is about calls made by this save and not by the
    // setup.
    const int imCalls = sdk.script().calls(NimOp::UpdateSelfTeamMemberInfo);
    saveNickFor(QStringLiteral("ov101"), QStringLiteral("  老二  "));
    ASSERT_TRUE(spinUntil([&] { return server.count(kOtherNick) == 1; }));
    // The spaces around the typed nickname are trimmed before it is sent.
    EXPECT_EQ(bodyOf(kOtherNick).value("team_nick").toString(), QStringLiteral("老二"));
    EXPECT_EQ(sdk.script().calls(NimOp::UpdateSelfTeamMemberInfo), imCalls);
    ASSERT_TRUE(spinUntil([&] { return toasts().contains(QStringLiteral("已更新群昵称")); }));
}

TEST_F(TeamNickTest, AMemberTappingAnotherTileOpensTheProfileUnlessCardsAreClosed)
{
    struct Case
    {
        const char *name;
        QString extension;
        bool opens;
    };
    // A missing extension behaves like card_disabled 1. The profile opens when the value is
    // explicitly 0.
    const Case cases[] = {
        {"no extension counts as closed", QString(), false},
        {"cards open", QStringLiteral(R"({"card_disabled":0})"), true},
        {"cards closed", QStringLiteral(R"({"card_disabled":1})"), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        server.on(kTeamRoute, FakeReply::ok(teamJson(QStringLiteral("周末"), "member", 3, 1, c.extension)));
        QList<FriendOpening> opened;
        TeamProfileInputs given = inputs();
        given.screens.openPerson = [&opened](const FriendOpening &opening) { opened.append(opening); };
        open(std::move(given));
        ASSERT_TRUE(waitLoaded());
        // ov101 is the second of the other members, at index 1, so it is an ordinary member with
        // the nickname "成员1". ov100 is the owner here.
        page->memberGrid()->tap(QStringLiteral("teamMember-ov101"));
        friendsPump();
        EXPECT_EQ(opened.size(), c.opens ? 1 : 0);
        if (c.opens) {
            EXPECT_EQ(opened[0].person.accid, QStringLiteral("ov101"));
            EXPECT_EQ(opened[0].person.nickname, QStringLiteral("成员1"));
        }
        // A member may not rename others, so the nickname dialog must stay away in all three
        // cases.
        EXPECT_FALSE(shows(QStringLiteral("teamNickInput")));
        stack->pop();
        friendsPump();
    }
}

} // namespace
} // namespace orvane::test
