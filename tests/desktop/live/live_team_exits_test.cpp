// The teams the user left stay out of the desktop list: leaving from the team panel empties
// the open chat at once and keeps the row away across reloads until the user is back in the
// team; a gone team that only the IM service listed is dropped when opened; and signing out
// leaves the next account none of the ledger.
#include "chat/screens/chat_page.h"
#include "chat/screens/chat_page_state.h"
#include "desktop/live/dsk_live_boards.h"
#include "desktop/live/dsk_live_chat.h"
#include "desktop/live/dsk_live_people.h"
#include "desktop/live/dsk_live_team_board.h"
#include "im/stores/team_exit_store.h"
#include "im/teams/team_events.h"
#include "im/teams/team_exit_hub.h"
#include "im/teams/team_exit_ledger.h"
#include "im/teams/team_exit_log.h"
#include "im/teams/team_open_plan.h"
#include "live_page_fixture.h"

#include <gtest/gtest.h>

namespace orvane::test {
namespace {

const QString kExitList = QStringLiteral("GET /api/v1/conversations");

class LiveTeamExitsTest : public LivePageFixture
{
protected:
    LiveTeamExitsTest()
    {
        server.on(kExitList,
                  FakeReply::ok(R"({"items":[{"id":7,"conv_type":"p2p","peer":{"accid":"ov2","nickname":"小二"}},)"
                                R"({"id":9,"conv_type":"team","peer":{"team_id":"55","name":"周末"}},)"
                                R"({"id":-4,"conv_type":"team","peer":{"team_id":"77"}}]})"));
        server.on(QStringLiteral("GET /api/v1/friends"), FakeReply::ok(R"({"items":[],"has_more":false})"));
        server.on(QStringLiteral("GET /api/v1/teams/55"),
                  FakeReply::ok(R"({"team_id":"55","name":"周末","owner_accid":"ov2","member_count":2,)"
                                R"("members":[{"accid":"ov1","role":"member"},{"accid":"ov2","role":"owner"}]})"));
        deps.home.teamExits = &ledger;
        deps.home.teamExitStore = store;
        deps.home.teamEvents = &events;
    }

    ~LiveTeamExitsTest() override { ledger.detach(); }

    DskLiveHomePage &showPage()
    {
        DskLiveHomePage &shown = makePage();
        EXPECT_TRUE(spinUntil([&] { return ledger.isBound() && !shown.home().busy() && !shownKeys().isEmpty(); }));
        return shown;
    }

    void reload()
    {
        const int before = server.count(kExitList);
        time.advance(DskLiveHome::kReloadPeriod);
        EXPECT_TRUE(spinUntil([&] { return server.count(kExitList) > before && !page->home().busy(); }));
    }

    QString stored(const QString &account) const { return store->texts().value(teamExitStorageKey(account)); }

    TeamExitLog ledger{time};
    std::shared_ptr<MemoryTeamExitStore> store = std::make_shared<MemoryTeamExitStore>();
    TeamEventSource events;
};

TEST_F(LiveTeamExitsTest, LeavingFromThePanelEmptiesTheChatAndTheRowStaysAwayUntilReinvited)
{
    showPage();
    EXPECT_TRUE(shownKeys().contains(QStringLiteral("t:55")));
    runTask(page->home().open(QStringLiteral("t:55")));
    ChatPage *chat = page->chat().page();
    ASSERT_TRUE(chat);
    ASSERT_TRUE(spinUntil([chat] { return !chat->state().loading(); }));
    int composerCleared = 0;
    QStringList chatSnacks;
    QObject::connect(&chat->state(), &ChatPageState::composerCleared, [&composerCleared] { ++composerCleared; });
    QObject::connect(&chat->state(), &ChatPageState::snack, [&chatSnacks](const QString &text) { chatSnacks.append(text); });

    server.on(QStringLiteral("POST /api/v1/teams/55/leave"), FakeReply::ok("{}"));
    DskTeamBoard board = dskLiveTeamBoard(DskLiveBoardSources{&page->home(), &page->people()}, {});
    runTask(board.leaveTeam());
    // The open chat empties at once (the hub reaches it before the list is touched).
    EXPECT_EQ(composerCleared, 1);
    EXPECT_TRUE(chatSnacks.contains(QStringLiteral("已退出群聊")));

    ASSERT_TRUE(spinUntil([&] { return !shownKeys().contains(QStringLiteral("t:55")); }));
    EXPECT_TRUE(shownKeys().contains(QStringLiteral("p:ov2")));
    EXPECT_EQ(stored(QStringLiteral("ov1")), QStringLiteral("R\t55"));
    reload();
    reload();
    EXPECT_FALSE(shownKeys().contains(QStringLiteral("t:55"))) << "the server still lists it";

    // Another member leaving changes nothing; being added again brings the row back.
    Q_EMIT events.events(*teamRefreshOf(QStringLiteral("55"), std::nullopt, TeamExitKind::Left, false, {"ov3"}));
    Q_EMIT events.events(*teamRefreshOf(QStringLiteral("56"), TeamExitKind::Joined, std::nullopt, true));
    QCoreApplication::processEvents();
    EXPECT_FALSE(shownKeys().contains(QStringLiteral("t:55")));
    Q_EMIT events.events(*teamRefreshOf(QStringLiteral("55"), TeamExitKind::Joined, std::nullopt, true));
    ASSERT_TRUE(spinUntil([&] { return shownKeys().contains(QStringLiteral("t:55")); }));
    EXPECT_EQ(stored(QStringLiteral("ov1")), QString());

    // A kick naming the user hides it again, with a history line; an unexplained end does not.
    Q_EMIT events.events(*teamRefreshOf(QStringLiteral("55"), std::nullopt, TeamExitKind::Kicked, false, {"ov1"}));
    ASSERT_TRUE(spinUntil([&] { return !shownKeys().contains(QStringLiteral("t:55")); }));
    ASSERT_EQ(ledger.history().size(), 1);
    EXPECT_EQ(ledger.history()[0].name, QStringLiteral("周末"));
    TeamExitHub::instance().add(TeamExitNotice{QStringLiteral("ov1|2|77"), TeamExitKind::Ended, QString(), 0});
    QCoreApplication::processEvents();
    EXPECT_TRUE(shownKeys().contains(QStringLiteral("t:77")));
}

TEST_F(LiveTeamExitsTest, AfterSigningOutTheNextAccountHoldsNoneOfTheLedger)
{
    showPage();
    TeamExitHub::instance().add(TeamExitNotice{QStringLiteral("55"), TeamExitKind::Dissolved, QString(), 0});
    ASSERT_TRUE(spinUntil([&] { return ledger.history().size() == 1; }));
    // Sent as the session ends: it is the first account's, never the next one's.
    TeamExitHub::instance().add(TeamExitNotice{QStringLiteral("77"), TeamExitKind::Kicked, QString(), 0});
    page.reset();
    EXPECT_FALSE(ledger.isBound());
    EXPECT_TRUE(ledger.history().isEmpty());

    args.session = SessionInfo{QStringLiteral("ov3"), QStringLiteral("tok3")};
    showPage();
    EXPECT_TRUE(ledger.history().isEmpty());
    EXPECT_FALSE(ledger.blocks(QStringLiteral("55")) || ledger.blocks(QStringLiteral("77")));
    EXPECT_TRUE(shownKeys().contains(QStringLiteral("t:55")));
    EXPECT_TRUE(shownKeys().contains(QStringLiteral("t:77")));
    EXPECT_EQ(stored(QStringLiteral("ov3")), QString());
    EXPECT_TRUE(stored(QStringLiteral("ov1")).startsWith(QStringLiteral("R\t55\nR\t77\nH\tdissolved\t55\t")))
        << "the first account's ledger stays its own";
}

TEST_F(LiveTeamExitsTest, ATeamOnlyTheImServiceKnewIsDroppedWhenTheServerHasNoSuchTeam)
{
    const QString teamRoute = QStringLiteral("GET /api/v1/teams/77");
    server.on(teamRoute, FakeReply::json(404, "{}"));
    // A row of the IM side that knows nothing of its team but the id.
    auto reads = std::make_shared<int>(0);
    deps.home.readConversations = [reads](QString, QString) -> QCoro::Task<QList<ConversationSummary>> {
        ++*reads;
        ConversationSummary person;
        person.id = 7;
        person.peer.accid = QStringLiteral("ov2");
        ConversationSummary team;
        team.id = -4;
        team.peer.convType = QStringLiteral("team");
        team.peer.teamId = QStringLiteral("77");
        co_return QList<ConversationSummary>{person, team};
    };
    DskLiveHomePage &shown = showPage();
    QStringList snacks;
    QObject::connect(&shown.home(), &DskLiveHome::snack, [&snacks](const QString &text) { snacks.append(text); });

    // The list's team faces may have asked for the team already.
    ASSERT_TRUE(spinUntil([&] { return !shown.home().teamFaces().anyInFlight(); }));
    const int asked = server.count(teamRoute);
    auto opening = shown.home().open(QStringLiteral("t:77"));
    ASSERT_TRUE(spinUntil([&] { return server.count(teamRoute) == asked + 1; }));
    // The pause starts once the refusal is taken in, not when the server saw the request.
    ASSERT_TRUE(spinUntil([&] {
        const std::optional<std::chrono::milliseconds> due = time.nextDueIn();
        return due && *due <= kTeamFetchRetryPause;
    }));
    time.advance(kTeamFetchRetryPause);
    runTask(std::move(opening));
    EXPECT_EQ(server.count(teamRoute), asked + 2);
    EXPECT_EQ(snacks, QStringList{DskLiveHome::kTeamDissolvedText});
    EXPECT_FALSE(shownKeys().contains(QStringLiteral("t:77")));
    EXPECT_EQ(shown.home().openedRow(), std::nullopt);
    const int before = *reads;
    time.advance(DskLiveHome::kReloadPeriod);
    ASSERT_TRUE(spinUntil([&] { return *reads > before && !shown.home().busy(); }));
    EXPECT_FALSE(shownKeys().contains(QStringLiteral("t:77")));
}

} // namespace
} // namespace orvane::test
