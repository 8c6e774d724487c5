/*
 * Checks the joined-team directory at three levels: the pure text rules, the page on a real screen
 * stack, and the default sign-in wiring. The page tests script the IM listing in the fixture,
 * where listing() and signIn() append to a shared `order` list, so a test can assert the sequence
 * of calls as well as what is shown. Profile and lookup requests go to the loopback server
 * instead. Faults are set through `outage` and `hold` before the page opens or reloads, because
 * listing() reads them when it runs.
 */
#include "../friends/friends_fixture.h"

#include "core/api/io_core_client.h"
#include "core/api/live_link.h"
#include "core/async/one_shot.h"
#include "im/session/nim_result_error.h"
#include "im/session/nim_conversation_ids.h"
#include "im/session/nim_session.h"
#include "im/teams/team_events.h"
#include "imsdk/nim_codes.h"
#include "imsdk_service/im_service_side.h"
#include "imsdk_service/service_rules.h"
#include "imsdk_standin/standin_nim_sdk.h"
#include "teams/directory/team_directory_inputs.h"
#include "shot.h"
#include "teams/directory/team_directory_page.h"
#include "teams/lookup/team_lookup_page.h"

namespace orvane::test {
namespace {

// Surrounding blanks are trimmed before the digits are counted, so " 123 " passes while blanks
// alone do not. Twenty digits is the longest accepted text and twenty-one is refused. Full-width
// digits fail too, so the rule takes ASCII digits and not whatever Unicode calls a digit.
TEST(TeamDirectoryRules, TeamNumbersAreOneToTwentyDigits)
{
    const struct
    {
        const char *text;
        bool number;
    } cases[] = {
        {" 123 ", true}, {"1", true}, {"12345678901234567890", true}, {"123456789012345678901", false},
        {"12a3", false}, {"", false}, {"   ", false}, {"-12", false}, {"１２３", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(looksLikeTeamId(QString::fromUtf8(c.text)), c.number) << c.text;
}

// The query " ab " is trimmed to "ab" and then finds "xABy" by name and "cab9" by id, in list
// order. A query of blanks filters nothing and gives the whole list back.
TEST(TeamDirectoryRules, TheQueryMatchesNamesAndIdsIgnoringCase)
{
    const auto entry = [](const char *id, const char *name) {
        TeamDirectoryEntry e;
        e.teamId = QString::fromUtf8(id);
        e.name = QString::fromUtf8(name);
        return e;
    };
    const QList<TeamDirectoryEntry> all = {entry("1", "xABy"), entry("cab9", "其他"), entry("2", "周末")};
    const QList<TeamDirectoryEntry> matched = filterJoinedTeams(all, QStringLiteral(" ab "));
    ASSERT_EQ(matched.size(), 2);
    EXPECT_EQ(matched[0].teamId, QStringLiteral("1"));
    EXPECT_EQ(matched[1].teamId, QStringLiteral("cab9"));
    EXPECT_EQ(filterJoinedTeams(all, QStringLiteral("  ")), all);
    EXPECT_EQ(teamDirectoryCountText(3), QStringLiteral("共 3 个群聊"));
}

// The directory over a scripted IM listing; the product server is the loopback fake.
class TeamDirectoryTest : public FriendsFixture
{
protected:
    // A conversationId of 0 stands for an entry whose conversation is not known yet. The member
    // count is fixed at 3 so that a different number in an opened chat must have come from
    // elsewhere.
    static TeamDirectoryEntry entry(const QString &id, const QString &name, qint64 conversationId)
    {
        TeamDirectoryEntry e;
        e.teamId = id;
        e.name = name;
        e.memberCount = 3;
        e.conversationId = conversationId;
        return e;
    }

    // Listing, signing in and entering a chat are all routed back into the fixture, so no IM
    // session is needed. Opened conversations are only collected in `opened`, and no chat page
    // appears.
    TeamDirectoryInputs inputs()
    {
        TeamDirectoryInputs in;
        in.screens = screens();
        in.teamEvents = &events;
        in.loadTeams = [this](QString, std::shared_ptr<CoreClient>) { return listing(); };
        in.signInAgain = [this] { return signIn(); };
        in.enterChat = [this](const ConversationSummary &conversation) { opened.append(conversation); };
        return in;
    }

    // The call is noted before any waiting or failing, so `order` counts attempts and not
    // successes.
    QCoro::Task<QList<TeamDirectoryEntry>> listing()
    {
        order.append(QStringLiteral("list"));
        if (hold)
            co_await *hold;
        // The flag is cleared before the throw, so one outage fails exactly one listing and the
        // next attempt succeeds without the test stepping in.
        if (outage) {
            outage = false;
            throw NimResultError(nimcode::kInvalidToken, QString(), QStringLiteral("token"));
        }
        co_return teams;
    }

    QCoro::Task<void> signIn()
    {
        order.append(QStringLiteral("signIn"));
        co_return;
    }

    // The pump after the push lets the first listing finish, unless `hold` keeps it waiting.
    TeamDirectoryPage *open()
    {
        page = push(new TeamDirectoryPage(inputs()));
        friendsPump();
        return page;
    }

    TeamEventSource events;
    // The two rows differ on purpose: t5 has no conversation and needs a profile read, while t7
    // already carries conversation 70.
    QList<TeamDirectoryEntry> teams = {entry(QStringLiteral("t5"), QStringLiteral("周末爬山"), 0),
                                       entry(QStringLiteral("t7"), QStringLiteral("读书会"), 70)};
    bool outage = false;
    // While this is engaged, listing() stops at it until the test settles it. Left empty, the
    // listing runs straight through.
    std::optional<OneShot> hold;
    QStringList order;
    QList<ConversationSummary> opened;
    // Becomes null when the page is deleted, which is how a test sees that closing really
    // destroyed it.
    QPointer<TeamDirectoryPage> page;
};

TEST_F(TeamDirectoryTest, ListsSearchesAndShowsTheLookupLineForANumber)
{
    open();
    EXPECT_TRUE(find(QStringLiteral("teamRow-t5")));
    EXPECT_TRUE(find(QStringLiteral("teamRow-t7")));
    EXPECT_EQ(find<QLabel>(QStringLiteral("teamDirectoryCount"))->text(), QStringLiteral("共 2 个群聊"));
    EXPECT_FALSE(find(QStringLiteral("teamIdLookup"))->isVisible());
    EXPECT_TRUE(shotShowsContent(window, QStringLiteral("teams_directory.png")));

    auto *search = find<QLineEdit>(QStringLiteral("teamDirectorySearch"));
    // "123" is a valid team number but occurs in neither name nor id, so the lookup line appears
    // together with the empty text and a count of 0. The count follows the filtered rows, not the
    // joined teams.
    search->setText(QStringLiteral(" 123 "));
    friendsPump();
    ASSERT_TRUE(find(QStringLiteral("teamIdLookup"))->isVisible());
    EXPECT_EQ(find<QLabel>(QStringLiteral("teamIdLookup-title"))->text(), QStringLiteral("查找群 123"));
    EXPECT_EQ(find<QLabel>(QStringLiteral("teamDirectoryEmpty"))->text(), QStringLiteral("没有匹配的群聊"));
    EXPECT_EQ(find<QLabel>(QStringLiteral("teamDirectoryCount"))->text(), QStringLiteral("共 0 个群聊"));
    EXPECT_TRUE(shotShowsContent(window, QStringLiteral("teams_directory_lookup.png")));
    // The lookup page sends its request as it opens. Leaving that unanswered is enough here, since
    // only the type of the top page is checked.
    server.on(QStringLiteral("GET /api/v1/teams/123/lookup"), FakeReply::never());
    friendsClick(find(QStringLiteral("teamIdLookup")));
    EXPECT_TRUE(dynamic_cast<TeamLookupPage *>(top()));

    search->setText(QStringLiteral("12a3"));
    friendsPump();
    EXPECT_FALSE(find(QStringLiteral("teamIdLookup"))->isVisible());
}

TEST_F(TeamDirectoryTest, AnEntryWithoutConversationOpensAfterOneProfileRead)
{
    // The profile's name and count differ from the row's (9 members against 3), so the checks
    // below prove that the opened conversation is built from the profile and not from the listed
    // entry.
    server.on(QStringLiteral("GET /api/v1/teams/t5"),
              FakeReply::ok(R"({"team_id":"t5","name":"周末爬山群","member_count":9,"conversation_id":55})"));
    open();
    friendsClick(find(QStringLiteral("teamRow-t5")));
    ASSERT_TRUE(spinUntil([this] { return !opened.isEmpty(); }));
    EXPECT_EQ(requests(QStringLiteral("GET /api/v1/teams/t5")), 1);
    EXPECT_EQ(opened[0].id, 55);
    EXPECT_EQ(opened[0].peer.teamId, QStringLiteral("t5"));
    EXPECT_EQ(opened[0].peer.name, QStringLiteral("周末爬山群"));
    EXPECT_EQ(opened[0].peer.memberCount, 9);

    // An entry that knows its conversation opens without asking.
    friendsClick(find(QStringLiteral("teamRow-t7")));
    ASSERT_TRUE(spinUntil([this] { return opened.size() == 2; }));
    EXPECT_EQ(opened[1].id, 70);
    EXPECT_EQ(requests(QStringLiteral("GET /api/v1/teams/t7")), 0);
}

TEST_F(TeamDirectoryTest, AProfileWithoutConversationShowsASnackAndOpensNothing)
{
    // A conversation_id of 0 in the profile means there is still no conversation, so the read
    // succeeds and yet there is nothing to open.
    server.on(QStringLiteral("GET /api/v1/teams/t5"), FakeReply::ok(R"({"team_id":"t5","conversation_id":0})"));
    open();
    friendsClick(find(QStringLiteral("teamRow-t5")));
    ASSERT_TRUE(spinUntil([this] { return !toasts().isEmpty(); }));
    EXPECT_EQ(toasts().value(0), QStringLiteral("这个群还没有会话"));
    EXPECT_TRUE(opened.isEmpty());
}

TEST_F(TeamDirectoryTest, ARetryAfterATokenOutageSignsInFirstAndALaterFailureKeepsTheList)
{
    outage = true;
    open();
    auto *error = find<QLabel>(QStringLiteral("teamDirectoryError"));
    ASSERT_TRUE(error && error->isVisible());
    EXPECT_TRUE(error->text().contains(QStringLiteral("群聊暂时打不开")));
    EXPECT_TRUE(error->text().contains(QStringLiteral("即时通讯暂时不可用，请点重试")));
    // The invalid-token code marks the state as needing a login, and that is what makes the retry
    // sign in before it lists again.
    EXPECT_TRUE(page->state()->healLogin());
    EXPECT_TRUE(shotShowsContent(window, QStringLiteral("teams_directory_failed.png")));
    friendsClick(find(QStringLiteral("teamDirectoryRetry")));
    ASSERT_TRUE(spinUntil([this] { return find(QStringLiteral("teamRow-t5")) != nullptr; }));
    // The failed listing, the sign-in and the second listing, strictly in that order; listing
    // before the sign-in finished would meet the same token.
    EXPECT_EQ(order, (QStringList{QStringLiteral("list"), QStringLiteral("signIn"), QStringLiteral("list")}));

    // A team event reloads; its failure leaves the rows in place.
    outage = true;
    events.events(TeamRefresh{});
    friendsPump();
    // The fourth call is the reload's own listing. A reload caused by an event does not sign in,
    // and its failure is not shown over rows that are already there.
    EXPECT_EQ(order.size(), 4);
    EXPECT_TRUE(find(QStringLiteral("teamRow-t5"))->isVisible());
    EXPECT_FALSE(find(QStringLiteral("teamDirectoryError"))->isVisible());
}

TEST_F(TeamDirectoryTest, APageClosedMidLoadChangesNothingAndHearsNoMoreEvents)
{
    // Must be engaged before the page opens, otherwise the first listing would finish inside
    // open() and there would be no load to interrupt.
    hold.emplace();
    open();
    QPointer<TeamDirectoryState> state(page->state());
    closeFriendPage(page);
    friendsPump();
    EXPECT_FALSE(page);
    EXPECT_FALSE(state);
    // The listing completes only after page and state are gone, so a continuation that still
    // touched them would show up here.
    hold->settle();
    friendsPump();
    events.events(TeamRefresh{});
    friendsPump();
    // The single "list" is the interrupted load; a subscription outliving the page would have
    // added a second one for the event.
    EXPECT_EQ(order, QStringList{QStringLiteral("list")});
}

} // namespace
} // namespace orvane::test

namespace orvane::test {
namespace {

// An IM session that records how it was asked to sign in.
class SignInRecordingSession final : public NimSession
{
public:
    explicit SignInRecordingSession(ManualTime &time)
        : sdk_(std::make_shared<ImServiceSide>(QStringLiteral("k"), time, permissiveServiceRules()), time), ids_(sdk_)
    {
    }

    // Keeps only the client and the offline flag, the two values that can change during a run, and
    // succeeds at once.
    QCoro::Task<void> ensureLoggedIn(QString, QString, std::shared_ptr<CoreClient> client, std::optional<int>,
                                     bool offline) override
    {
        asked.append({client, offline});
        co_return;
    }
    QCoro::Task<void> logout() override { co_return; }
    QCoro::Task<void> logoutAndForgetToken(QString) override { co_return; }
    std::optional<QString> signedInAccount() const override { return std::nullopt; }
    bool offlineMode() const override { return false; }
    bool initialised() const override { return true; }
    NimSdk &sdk() override { return sdk_; }
    SdkNimConversationIdSource &conversationIds() override { return ids_; }

    QList<std::pair<std::shared_ptr<CoreClient>, bool>> asked;

private:
    // Has to stay declared before ids_, which is constructed from it: members are initialised in
    // declaration order.
    StandInNimSdk sdk_;
    SdkNimConversationIdSource ids_;
};

// The directory opened while the run was offline signs in again with the run's client and flag
// as they are when it asks, not as they were when it opened.
TEST(TeamDirectoryInputsTest, SigningInAgainFollowsTheRunsLink)
{
    ManualTime time;
    auto nim = std::make_shared<SignInRecordingSession>(time);
    // Both clients have the same address, so only the identity of the pointer can tell which one
    // was used.
    auto first = std::make_shared<IoCoreClient>(QStringLiteral("http://127.0.0.1:9"), time);
    auto second = std::make_shared<IoCoreClient>(QStringLiteral("http://127.0.0.1:9"), time);
    HeldLiveLink link(first, true);
    TeamDirectoryInputs inputs;
    inputs.screens.client = first;
    inputs.screens.session = SessionInfo{QStringLiteral("ov1"), QStringLiteral("tok")};
    inputs.nim = nim;
    inputs.link = &link;
    // Fills in signInAgain, which is left unset above. The link is switched after this call, so
    // values copied here would be the stale first client and offline = true.
    inputs = withTeamDirectoryDefaults(std::move(inputs));
    link.setCoreClient(second);
    link.setOffline(false);
    runTask(inputs.signInAgain());
    ASSERT_EQ(nim->asked.size(), 1);
    EXPECT_EQ(nim->asked.first().first, second);
    EXPECT_FALSE(nim->asked.first().second) << "the link came back since the directory opened";
}

} // namespace
} // namespace orvane::test
