#include "friends/forward_target_list.h"
#include "friends/forward_target_picker_page.h"
#include "friends_fixture.h"
#include "im/session/nim_conversation_ids.h"
#include "imsdk/nim_conversation_service.h"
#include "imsdk/nim_login_service.h"
#include "imsdk_service/im_service_side.h"
#include "imsdk_service/service_rules.h"
#include "imsdk_service/service_accounts.h"
#include "imsdk_service/service_teams.h"
#include "imsdk_standin/standin_nim_sdk.h"
#include "manual_time.h"
#include "shot.h"
#include "ui/kit/ovix_button.h"

#include <QListView>
#include <QSignalSpy>

namespace orvane::test {
namespace {

// A remark left out stays nullopt, so the nickname is the name a search looks at; a given remark
// takes its place.
FriendInfo forwardFriend(const QString &accid, const QString &nickname, std::optional<QString> remark = std::nullopt)
{
    FriendInfo person;
    person.accid = accid;
    person.nickname = nickname;
    person.remark = std::move(remark);
    return person;
}

// Type 2 is an ordinary team and 3 a super team. A conversationId of 0 stands for a team whose
// server conversation id is not known yet, which makes the resolver ask the server.
TeamDirectoryEntry forwardTeam(const QString &id, const QString &name, int type = 2, qint64 conversationId = 0)
{
    TeamDirectoryEntry team;
    team.teamId = id;
    team.name = name;
    team.memberCount = 3;
    team.conversationType = type;
    team.conversationId = conversationId;
    return team;
}

// Keeps the catalog's order, so comparing the result checks sorting as well as filtering.
QStringList accidsOf(const ForwardCatalog &catalog)
{
    QStringList ids;
    for (const FriendInfo &person : catalog.friends)
        ids.append(person.accid);
    return ids;
}

QStringList teamIdsOf(const ForwardCatalog &catalog)
{
    QStringList ids;
    for (const TeamDirectoryEntry &team : catalog.teams)
        ids.append(team.teamId);
    return ids;
}

TEST(ForwardCatalog, LeavesOutSelfBlankIdsTheExcludedPeerAndRepeats)
{
    // Each entry but ov2 and ov4 has one reason to be dropped: own account, blank id, excluded
    // peer, or an id seen before.
    const QList<FriendInfo> friends{forwardFriend(QStringLiteral("ov1"), QStringLiteral("我自己")),
                                    forwardFriend(QStringLiteral("  "), QStringLiteral("空白")),
                                    forwardFriend(QStringLiteral("ov2"), QStringLiteral("阿二")),
                                    forwardFriend(QStringLiteral(" ov3 "), QStringLiteral("对方")),
                                    forwardFriend(QStringLiteral("ov4"), QStringLiteral("小四")),
                                    forwardFriend(QStringLiteral("ov2"), QStringLiteral("又一个阿二"))};
    const QList<TeamDirectoryEntry> teams{forwardTeam(QStringLiteral("t2"), QStringLiteral("周末")),
                                          forwardTeam(QStringLiteral(""), QStringLiteral("无号")),
                                          forwardTeam(QStringLiteral("t9"), QStringLiteral("当前群")),
                                          forwardTeam(QStringLiteral("t1"), QStringLiteral("周末")),
                                          forwardTeam(QStringLiteral("t3"), QStringLiteral("Alpha")),
                                          forwardTeam(QStringLiteral("t3"), QStringLiteral("Alpha 又一次"))};
    // The stray blanks sit on the friend's side for ov3 but on the argument's side for t9 and ov1,
    // so this passes only if ids are trimmed on both sides before they are compared.
    const ForwardCatalog catalog = visibleForwardCatalog(QStringLiteral("ov3"), QStringLiteral(" t9 "), friends, QString(),
                                                         QStringLiteral(" ov1"), teams);
    EXPECT_EQ(accidsOf(catalog), (QStringList{QStringLiteral("ov2"), QStringLiteral("ov4")}));
    EXPECT_EQ(catalog.friends.first().nickname, QStringLiteral("阿二")); // the first of a repeated id wins
    // By name, then by team id for the same name.
    EXPECT_EQ(teamIdsOf(catalog), (QStringList{QStringLiteral("t3"), QStringLiteral("t1"), QStringLiteral("t2")}));
}

TEST(ForwardCatalog, SearchesNamesAndIdsInAnyLetterCase)
{
    // Each hit comes from a different field: ov3 matches by its remark "Abc", zAbq by its account.
    // The nickname "xAby" of ov2 would match too, but the remark 同事 is what counts.
    const QList<FriendInfo> friends{forwardFriend(QStringLiteral("ov2"), QStringLiteral("xAby"), QStringLiteral("同事")),
                                    forwardFriend(QStringLiteral("ov3"), QStringLiteral("同学"), QStringLiteral("Abc")),
                                    forwardFriend(QStringLiteral("zAbq"), QStringLiteral("路人")),
                                    forwardFriend(QStringLiteral("ov5"), QStringLiteral("无关"))};
    const QList<TeamDirectoryEntry> teams{forwardTeam(QStringLiteral("t1"), QStringLiteral("LAB")),
                                          forwardTeam(QStringLiteral("tAB"), QStringLiteral("其他")),
                                          forwardTeam(QStringLiteral("t3"), QStringLiteral("无关"))};
    // Both exclusions are empty here, so rows go missing because of the search alone. The query "
    // AB " has to be trimmed to "AB" first, as no name or id contains the blanks.
    const ForwardCatalog catalog =
        visibleForwardCatalog({}, {}, friends, QStringLiteral("  AB "), QStringLiteral("ov1"), teams);
    // ov2's remark hides its nickname from the search.
    EXPECT_EQ(accidsOf(catalog), (QStringList{QStringLiteral("ov3"), QStringLiteral("zAbq")}));
    EXPECT_EQ(teamIdsOf(catalog), (QStringList{QStringLiteral("t1"), QStringLiteral("tAB")}));
}

TEST(ForwardTargetSameAs, ComparesFriendsByAccountAndTeamsById)
{
    // The team comes first in the braces and the friend second. The two friends differ in nickname
    // only, and the team shares their id, so equality must look at the kind of target and its id
    // but not at the name.
    const ForwardTarget friendTwo{std::nullopt, forwardFriend(QStringLiteral("ov2"), QStringLiteral("a"))};
    const ForwardTarget friendTwoAgain{std::nullopt, forwardFriend(QStringLiteral("ov2"), QStringLiteral("b"))};
    const ForwardTarget teamTwo{forwardTeam(QStringLiteral("ov2"), QStringLiteral("同号的群")), std::nullopt};
    EXPECT_TRUE(friendTwo.sameAs(friendTwoAgain));
    EXPECT_FALSE(friendTwo.sameAs(teamTwo));
    EXPECT_FALSE(teamTwo.sameAs(friendTwo));
    EXPECT_TRUE(teamTwo.sameAs(ForwardTarget{forwardTeam(QStringLiteral("ov2"), QStringLiteral("x")), std::nullopt}));
    // Two empty targets are not the same target, so "nothing chosen" can't match a row by
    // accident.
    EXPECT_FALSE(ForwardTarget{}.sameAs(ForwardTarget{}));
}

// A loopback product server with the project's client, a window with a page stack, and one
// IM service with a stand-in client that is initialised only when a test says so.
class ForwardPickerTest : public ::testing::Test
{
protected:
    ForwardPickerTest() : service(std::make_shared<ImServiceSide>(QStringLiteral("app-key-test"), time, permissiveServiceRules())), sdk(service, time)
    {
        // The token is "tok-" plus the account, which is what signIn() presents for ov1. ov4 gets
        // no IM account; it exists in the friends reply alone.
        for (const char *account : {"ov1", "ov2", "ov3"})
            service->accounts().add(QString::fromLatin1(account), QStringLiteral("tok-") + QString::fromLatin1(account));
        window.resize(420, 760);
        stack = new PageStack(&window);
        stack->resize(window.size());
        stack->setRoot(new QWidget, {QStringLiteral("root")});
        window.show();
        // The handler reads friendsFail and friends anew at each request, so a test can change
        // either between two loads without registering the route again.
        server.on(QStringLiteral("GET /api/v1/friends"), [this](const RecordedRequest &) {
            if (friendsFail)
                return FakeReply::json(500, R"({"code":500,"msg":"服务器开小差了"})");
            QJsonArray items;
            for (const auto &[accid, nickname] : std::as_const(friends))
                items.append(friendJson(accid, nickname));
            // has_more is false, so one load takes one request. The tests that count requests rely
            // on this.
            return FakeReply::ok(friendsJson(QJsonObject{{QStringLiteral("items"), items},
                                                          {QStringLiteral("has_more"), false}}));
        });
    }

    ~ForwardPickerTest() override
    {
        // Held requests are answered first, while the page and client still exist to take the
        // reply. The stack is then deleted by hand rather than left to its parent window, so that
        // there is still a pump afterwards, with the server, client and SDK alive for whatever the
        // deletion leaves queued.
        server.answerHeld(FakeReply::json(503, "{}"));
        friendsPump();
        delete stack;
        friendsPump();
    }

    // The order is fixed: initialise, log in, then wait for the first sync, which brings the
    // teams. A failed ASSERT leaves this function but not the test that called it, so look for the
    // first failure in the output.
    void signIn()
    {
        NimInitOptions options;
        options.appKey = QStringLiteral("app-key-test");
        options.sdkRootDir = QStringLiteral("/tmp/nim-forward-picker-test");
        ASSERT_TRUE(runTask(sdk.initialize(options)).ok());
        // The spy is connected before the login, because a sync that finished during the login
        // would otherwise be missed and the wait below would not be met.
        QSignalSpy synced(&sdk.localConversationService(), &NimConversationService::syncFinished);
        ASSERT_TRUE(runTask(sdk.loginService().login(QStringLiteral("ov1"), QStringLiteral("tok-ov1"), {})).ok());
        ASSERT_TRUE(spinUntil([&] { return synced.count() >= 1; }));
    }

    // Before signing in, so that the sign-in's sync brings it.
    void createTeam(const QString &teamId, const QString &name)
    {
        NimTeam team;
        team.teamId = teamId;
        team.name = name;
        team.ownerAccountId = QStringLiteral("ov2");
        service->teams().create(team, {QStringLiteral("ov1")});
    }

    // Describes ov1 forwarding out of a chat with ov3, so ov3 is left out of the list. The SDK is
    // handed over whether or not it has been initialised; a test that skips signIn() gets failing
    // teams that way. The cast is needed because this method is const and the page wants a mutable
    // client.
    ForwardPickerArgs args(bool friendsOnly = false) const
    {
        ForwardPickerArgs made;
        made.client = client;
        made.session = SessionInfo{QStringLiteral("ov1"), QStringLiteral("tok")};
        made.sdk = const_cast<StandInNimSdk *>(&sdk);
        made.excludeAccid = QStringLiteral("ov3");
        made.friendsOnly = friendsOnly;
        return made;
    }

    // Returns once loading has ended, whether it succeeded or failed, so callers can check rows at
    // once. The pending answer of the push goes into pushed, replacing an earlier one. A test that
    // needs the page in the middle of a load has to push it itself.
    ForwardTargetPickerPage *push(ForwardPickerArgs made)
    {
        auto *page = new ForwardTargetPickerPage(std::move(made));
        pushed = std::make_unique<Started<QVariant>>(stack->push(page, {QStringLiteral("forward")}));
        spinUntil([page] { return !page->state()->loading(); });
        friendsPump();
        return page;
    }

    // Section headers and notices are rows as well, so they appear among the keys with the friends
    // and teams.
    QStringList rowKeys(ForwardTargetPickerPage *page) const
    {
        QStringList keys;
        for (const ForwardPickRowRef &row : page->model()->rows())
            keys.append(row->key);
        return keys;
    }

    // The order of these members matters. They are built from top to bottom: the service takes the
    // clock, the SDK takes both, and the client needs the server's address. They are destroyed in
    // reverse, so the window goes before the things its pages use.
    ManualTime time;
    std::shared_ptr<ImServiceSide> service;
    StandInNimSdk sdk;
    FakeServer server;
    std::shared_ptr<CoreClient> client = std::make_shared<IoCoreClient>(server.baseUrl());
    // With the default args() these five entries give two rows, ov2 and ov4: ov1 is the user, ov3
    // the excluded peer, and the second ov2 a repeat.
    QList<std::pair<QString, QString>> friends{{QStringLiteral("ov1"), QStringLiteral("我")},
                                               {QStringLiteral("ov2"), QStringLiteral("阿二")},
                                               {QStringLiteral("ov3"), QStringLiteral("对方")},
                                               {QStringLiteral("ov2"), QStringLiteral("阿二重复")},
                                               {QStringLiteral("ov4"), QStringLiteral("小四")}};
    bool friendsFail = false;
    QWidget window;
    PageStack *stack = nullptr;
    // Holds the running push, whose value is the page's answer after it closes.
    std::unique_ptr<Started<QVariant>> pushed;
};

TEST_F(ForwardPickerTest, ListsFriendsAndTeamsInSectionsAndConfirmsTheChosenOne)
{
    createTeam(QStringLiteral("t1"), QStringLiteral("周末"));
    signIn();
    ForwardTargetPickerPage *page = push(args());
    EXPECT_EQ(rowKeys(page), (QStringList{QStringLiteral("forwardSection-contact"), QStringLiteral("forwardPick-contact-ov2"),
                                          QStringLiteral("forwardPick-contact-ov4"), QStringLiteral("forwardSection-team"),
                                          QStringLiteral("forwardPick-team-t1")}));
    EXPECT_FALSE(page->confirmButton()->isEnabled());

    // A second click on the same row takes the choice back, and the confirm button follows it.
    page->clickRow(QStringLiteral("forwardPick-contact-ov2"));
    EXPECT_TRUE(page->confirmButton()->isEnabled());
    page->clickRow(QStringLiteral("forwardPick-contact-ov2"));
    EXPECT_FALSE(page->state()->chosen().has_value());
    EXPECT_FALSE(page->confirmButton()->isEnabled());
    // Only one target is held at a time: the click on the team replaces ov4, which is why the
    // answer below carries a team.
    page->clickRow(QStringLiteral("forwardPick-contact-ov4"));
    page->clickRow(QStringLiteral("forwardPick-team-t1"));
    const int teamRow = page->model()->rowOf(QStringLiteral("forwardPick-team-t1"));
    EXPECT_TRUE(page->model()->index(teamRow).data(ForwardPickerModel::CheckedRole).toBool());
    EXPECT_EQ(page->model()->index(teamRow).data(ForwardPickerModel::CheckKeyRole).toString(),
              QStringLiteral("forwardPickCheck-team-t1"));

    // Pictures are written only when the environment names a directory; an ordinary run skips
    // this.
    const QString dir = qEnvironmentVariable("ORVANE_SNAPSHOT_DIR");
    if (!dir.isEmpty()) {
        EXPECT_TRUE(shotShowsContent(window, dir + QStringLiteral("/forward_target_picker.png")));
    }

    friendsClick(page->confirmButton());
    ASSERT_TRUE(pushed->done());
    ASSERT_TRUE(pushed->value().has_value());
    const QVariant answer = *pushed->value();
    ASSERT_TRUE(answer.canConvert<ForwardTarget>());
    const ForwardTarget chosen = answer.value<ForwardTarget>();
    ASSERT_TRUE(chosen.team.has_value());
    EXPECT_EQ(chosen.team->teamId, QStringLiteral("t1"));
}

TEST_F(ForwardPickerTest, BothLoadsFailingShowTheFailureAndRetryNotAnEmptyList)
{
    // Both sources have to fail for the failed body to appear. The text shown is the msg of the
    // server's 500 reply.
    friendsFail = true; // and the IM client is not initialised
    ForwardTargetPickerPage *page = push(args());
    EXPECT_EQ(page->state()->body(), ForwardTargetPickerState::Body::failed);
    auto *error = window.findChild<QLabel *>(QStringLiteral("forwardPicker-error"));
    ASSERT_TRUE(error);
    EXPECT_TRUE(error->isVisible());
    EXPECT_EQ(error->text(), QStringLiteral("服务器开小差了"));
    EXPECT_TRUE(page->retryButton()->isVisible());
    EXPECT_FALSE(window.findChild<QLabel *>(QStringLiteral("forwardPicker-empty"))->isVisible());
    const QString dir = qEnvironmentVariable("ORVANE_SNAPSHOT_DIR");
    if (!dir.isEmpty()) {
        EXPECT_TRUE(shotShowsContent(window, dir + QStringLiteral("/forward_target_picker_failed.png")));
    }

    // A retry that finds the friends lists them, with the teams' notice on top.
    friendsFail = false;
    friendsClick(page->retryButton());
    spinUntil([page] { return !page->state()->loading(); });
    friendsPump();
    // The first load and the retry make one friends request each. The teams still fail, but with
    // friends to show that is just a notice row, not a failure of the page.
    EXPECT_EQ(server.count(QStringLiteral("GET /api/v1/friends")), 2);
    EXPECT_EQ(page->state()->body(), ForwardTargetPickerState::Body::list);
    EXPECT_EQ(rowKeys(page).first(), QStringLiteral("forwardNotice-team"));
    EXPECT_EQ(page->model()->rows().first()->title, QStringLiteral("群列表暂时打不开"));
}

TEST_F(ForwardPickerTest, FriendsFailingAloneListTheTeamsUnderTheirNotice)
{
    createTeam(QStringLiteral("t1"), QStringLiteral("周末"));
    signIn();
    friendsFail = true;
    ForwardTargetPickerPage *page = push(args());
    EXPECT_EQ(page->state()->body(), ForwardTargetPickerState::Body::list);
    // The notice stands in the place of the contact section, with no section header for friends.
    EXPECT_EQ(rowKeys(page), (QStringList{QStringLiteral("forwardNotice-contact"), QStringLiteral("forwardSection-team"),
                                          QStringLiteral("forwardPick-team-t1")}));
    EXPECT_EQ(page->model()->rows().first()->title, QStringLiteral("联络人暂时打不开"));
}

TEST_F(ForwardPickerTest, FriendsOnlyModeLoadsNoTeamsAndSaysSo)
{
    // The one friend left is the excluded peer, so the load succeeds with nothing to list. That
    // shows the empty text, not the error.
    friends = {{QStringLiteral("ov3"), QStringLiteral("对方")}};
    ForwardTargetPickerPage *page = push(args(true));
    EXPECT_EQ(window.findChild<QLabel *>(QStringLiteral("forwardPicker-title"))->text(), QStringLiteral("选择联络人"));
    EXPECT_FALSE(page->state()->teamsNotice().has_value()); // the IM client was never asked
    auto *empty = window.findChild<QLabel *>(QStringLiteral("forwardPicker-empty"));
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->isVisible());
    EXPECT_EQ(empty->text(), QStringLiteral("没有可以发起单聊的联络人"));
}

TEST_F(ForwardPickerTest, AChosenFriendThatIsGoneAfterARetryIsNoLongerChosen)
{
    ForwardTargetPickerPage *page = push(args());
    page->clickRow(QStringLiteral("forwardPick-contact-ov4"));
    ASSERT_TRUE(page->state()->chosen().has_value());
    // Takes away ov4, the last entry and the one just chosen. The next load has to check the
    // choice against the new list, or the button would confirm someone who is no longer there.
    friends.removeLast();
    runTask(page->state()->load());
    EXPECT_FALSE(page->state()->chosen().has_value());
    EXPECT_FALSE(page->confirmButton()->isEnabled());
}

TEST_F(ForwardPickerTest, SearchingFiltersTheListRowByRowWithoutReloading)
{
    signIn();
    ForwardTargetPickerPage *page = push(args());
    // The spies start after the first load, so they count what the search does and not the initial
    // filling.
    QSignalSpy reset(page->model(), &QAbstractItemModel::modelReset);
    QSignalSpy removed(page->model(), &QAbstractItemModel::rowsRemoved);
    friendsType(page->searchField(), QStringLiteral("小四"));
    EXPECT_EQ(rowKeys(page), (QStringList{QStringLiteral("forwardSection-contact"), QStringLiteral("forwardPick-contact-ov4")}));
    EXPECT_EQ(reset.count(), 0);
    // The rows go from header, ov2, ov4 to header, ov4, so removing ov2 is a single removal. A
    // model reset would lose the view's scroll position and selection.
    EXPECT_EQ(removed.count(), 1);
    page->searchField()->clear();
    friendsPump();
    EXPECT_EQ(rowKeys(page).size(), 3);
    EXPECT_EQ(reset.count(), 0);
    friendsType(page->searchField(), QStringLiteral("无此人"));
    EXPECT_EQ(window.findChild<QLabel *>(QStringLiteral("forwardPicker-empty"))->text(), QStringLiteral("没有匹配的联络人或群"));
    EXPECT_EQ(server.count(QStringLiteral("GET /api/v1/friends")), 1);
}

TEST_F(ForwardPickerTest, LeavingMidLoadAnswersNoneAndDropsTheLoad)
{
    // Takes the place of the fixture's handler and leaves the request open until answerHeld().
    server.on(QStringLiteral("GET /api/v1/friends"), FakeReply::never());
    auto *page = new ForwardTargetPickerPage(args());
    pushed = std::make_unique<Started<QVariant>>(stack->push(page, {QStringLiteral("forward")}));
    // Waits until the request has reached the server, so that the page is left with a load truly
    // under way.
    ASSERT_TRUE(spinUntil([this] { return server.count(QStringLiteral("GET /api/v1/friends")) == 1; }));
    ASSERT_TRUE(page->state()->loading());
    stack->pop(); // back, as Esc does
    friendsPump();
    // The reply arrives after the page was left, and must neither touch it nor change the answer.
    server.answerHeld(FakeReply::json(503, "{}"));
    friendsPump();
    ASSERT_TRUE(pushed->done());
    // Accepts both forms of "no target": no value at all, or an invalid QVariant.
    EXPECT_FALSE(pushed->value().value_or(QVariant()).isValid());
}

TEST_F(ForwardPickerTest, ASuperTeamGetsAnImConversationIdOfTypeThree)
{
    signIn();
    SdkNimConversationIdSource ids(sdk);
    const std::optional<QString> superTeam =
        runTask(nimConversationIdForForwardTarget(ids, ForwardTarget{forwardTeam(QStringLiteral("t7"), QStringLiteral("大群"), 3), std::nullopt}));
    ASSERT_TRUE(superTeam.has_value());
    const std::optional<ParsedNimConversationId> parsed = parseNimConversationId(*superTeam);
    ASSERT_TRUE(parsed.has_value());
    EXPECT_EQ(parsed->type, 3);
    // target() is asked from ov1's side and gives the other end of the conversation, here the team
    // id.
    EXPECT_EQ(parsed->target(QStringLiteral("ov1")), QStringLiteral("t7"));

    const std::optional<QString> person =
        runTask(nimConversationIdForForwardTarget(ids, ForwardTarget{std::nullopt, forwardFriend(QStringLiteral("ov2"), QStringLiteral("阿二"))}));
    ASSERT_TRUE(person.has_value());
    EXPECT_EQ(parseNimConversationId(*person)->type, 1);
    // A blank account and a target with neither friend nor team both give no id, rather than a
    // malformed one.
    EXPECT_FALSE(runTask(nimConversationIdForForwardTarget(ids, ForwardTarget{std::nullopt, forwardFriend(QStringLiteral("  "), QStringLiteral("x"))})).has_value());
    EXPECT_FALSE(runTask(nimConversationIdForForwardTarget(ids, ForwardTarget{})).has_value());
}

TEST_F(ForwardPickerTest, ATeamWithoutAServerConversationIdAsksTheServer)
{
    // Captured by reference, so changing it changes the server's next reply.
    qint64 answered = 0;
    server.on(QStringLiteral("GET /api/v1/teams/t1"), [&answered](const RecordedRequest &) {
        return FakeReply::ok(friendsJson(QJsonObject{{QStringLiteral("team_id"), QStringLiteral("t1")},
                                                     {QStringLiteral("conversation_id"), answered}}));
    });
    const QString token = QStringLiteral("tok");
    auto teamTarget = [](qint64 conversationId) {
        return ForwardTarget{forwardTeam(QStringLiteral("t1"), QStringLiteral("周末"), 2, conversationId), std::nullopt};
    };
    // A known id of 55 is returned as it is, and the count of 0 below proves that no request was
    // made.
    EXPECT_EQ(runTask(coreConversationIdForForwardTarget(token, client, teamTarget(55))), std::optional<qint64>(55));
    EXPECT_EQ(server.count(QStringLiteral("GET /api/v1/teams/t1")), 0);

    answered = 77;
    EXPECT_EQ(runTask(coreConversationIdForForwardTarget(token, client, teamTarget(0))), std::optional<qint64>(77));
    answered = 0;
    // A 0 from the server means no conversation, so the result is nullopt and not an id of 0. This
    // call makes the second request, which also shows that the 77 from before was not kept.
    EXPECT_EQ(runTask(coreConversationIdForForwardTarget(token, client, teamTarget(0))), std::nullopt);
    EXPECT_EQ(server.count(QStringLiteral("GET /api/v1/teams/t1")), 2);
    EXPECT_EQ(runTask(coreConversationIdForForwardTarget(token, client, ForwardTarget{})), std::nullopt);
}

} // namespace
} // namespace orvane::test
