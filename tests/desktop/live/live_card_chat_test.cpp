/*
 * Drives the chat switches on person and team cards in a signed-in page, from a mouse click
 * through to the kept pins, the hidden conversations, the recorded IM calls and the rows of the
 * list. The fixture fills in server replies and dependencies, and showPage then builds the page
 * from them, so a test that needs another starting state sets it up first. Cards are presented
 * through the shell's state and their switches are found by object name. Results arrive
 * asynchronously, so tests wait for the changed row, switch or toast before checking the rest.
 */
#include "core/transport/errors.h"
#include "desktop/live/dsk_live_home_page.h"
#include "desktop/panes/cards/dsk_person_card_state.h"
#include "desktop/shell/dsk_list_column.h"
#include "desktop/shell/dsk_shell_view.h"
#include "im/hidden/hidden_controller.h"
#include "im/hidden/hidden_records.h"
#include "im/hidden/hidden_store.h"
#include "im/stores/stick_top_store.h"
#include "live_home_fixture.h"
#include "live_page_fixture.h"
#include "ui/kit/dsk_switch.h"

#include <QTest>

namespace orvane::test {
namespace {

// The signed-in page over one person (ov2) and two teams (41 open, 42 not), with a recording
// IM read port, a stick-top store in memory and the hidden controller of device mode.
class LiveCardChatTest : public LivePageFixture
{
protected:
    // The clock starts more than a day after the newest message in the list.
    LiveCardChatTest() : LivePageFixture(1'773'000'000'000'000)
    {
        server.on(QStringLiteral("GET /api/v1/conversations"),
                  FakeReply::ok(R"({"items":[{"id":7,"conv_type":"p2p","peer":{"accid":"ov2","nickname":"小二"},)"
                                R"("last":{"body":"在吗","at":"2026-03-07T12:00:00Z"}},)"
                                R"({"id":8,"conv_type":"team","peer":{"team_id":"41","name":"设计组"},)"
                                R"("last":{"body":"收到","at":"2026-03-07T11:00:00Z"}},)"
                                R"({"id":9,"conv_type":"team","peer":{"team_id":"42","name":"运营组"},)"
                                R"("last":{"body":"好","at":"2026-03-07T10:00:00Z"}}]})"));
        server.on(QStringLiteral("GET /api/v1/friends"),
                  FakeReply::ok(R"({"items":[{"accid":"ov2","nickname":"小二"}],"has_more":false})"));
        // Both team detail reads fail, so the team tests rest on the list row and the entry given
        // to the card.
        server.on(QStringLiteral("GET /api/v1/teams/41"), FakeReply::json(500, "{}"));
        server.on(QStringLiteral("GET /api/v1/teams/42"), FakeReply::json(500, "{}"));
        controller = std::make_unique<HiddenConversationController>(
            createHiddenConversationStore(storage),
            std::make_shared<HiddenRecordsClient>(server.baseUrl(), HiddenRecordsClient::kTimeLimit, time), time);
        args.stickTop = stickTops;
        // The port and the stores stay shared with the fixture, so tests can read what the page
        // did and change how the port answers.
        deps.home.readPort = port;
        deps.home.hidden = controller.get();
    }

    DskLiveHomePage &showPage()
    {
        makePage(QSize(1024, 720));
        EXPECT_TRUE(spinUntil([this] { return shownKeys().size() == 3; })) << shownKeys().join(',').toStdString();
        return *page;
    }

    // Searches the home's rows, not the visible list: a hidden conversation is still found here,
    // which the first test relies on when it reads p:ov2 after hiding it. The result is a copy and
    // has to be fetched again after each change.
    std::optional<ConversationSummary> row(const QString &key) const
    {
        for (const DskRow &candidate : page->home().rows())
            if (winPeerKey(*candidate) == key)
                return *candidate;
        return std::nullopt;
    }

    // Null when no such switch exists, which serves both for waiting until a card is built and for
    // showing that a card has none.
    DskSwitch *toggle(const QString &key) const { return page->findChild<DskSwitch *>(key); }

    void click(const QString &key)
    {
        DskSwitch *found = toggle(key);
        // A failed assertion leaves only this function; the calling test goes on.
        ASSERT_TRUE(found) << key.toStdString();
        QTest::mouseClick(found, Qt::LeftButton, {}, found->rect().center());
        // Gives work started by the click a few turns of the event loop. That does not promise it
        // has finished, so callers wait for the outcome where it matters.
        for (int turn = 0; turn < 5; ++turn)
            QCoreApplication::processEvents();
    }

    void showPersonCard()
    {
        DskPerson ov2;
        ov2.accid = QStringLiteral("ov2");
        ov2.name = QStringLiteral("小二");
        page->shell().state().cards().presentStagePerson(ov2);
        // The card's state is tested for null before its chat settings are read. Waiting for
        // loaded settings keeps a test from clicking or reading a switch that does not yet reflect
        // the row.
        ASSERT_TRUE(spinUntil([this] {
            return toggle(QStringLiteral("dsk-card-pin")) && page->shell().state().cards().stagePersonCard().state &&
                   page->shell().state().cards().stagePersonCard().state->chat().settings()->loaded();
        }));
    }

    std::shared_ptr<MemorySecureStorage> storage = std::make_shared<MemorySecureStorage>();
    std::shared_ptr<RecordingReadPort> port = std::make_shared<RecordingReadPort>();
    std::shared_ptr<StickTopStore> stickTops = std::make_shared<MemoryStickTopStore>();
    std::unique_ptr<HiddenConversationController> controller;
};

TEST_F(LiveCardChatTest, ThePersonCardsSwitchesPinHideAndMuteTheRowItself)
{
    showPage();
    showPersonCard();
    EXPECT_FALSE(toggle(QStringLiteral("dsk-card-pin"))->value());

    click(QStringLiteral("dsk-card-pin"));
    ASSERT_TRUE(spinUntil([&] { return row(QStringLiteral("p:ov2"))->stickTop; }));
    // Pins are kept per account by conversation id: 7 is the id of the row with ov2.
    EXPECT_TRUE(runTask(stickTops->load(QStringLiteral("ov1"))).contains(7));
    EXPECT_TRUE(toggle(QStringLiteral("dsk-card-pin"))->value());

    // Hiding drops the row from the list and mutes it: the card's mute shows on.
    click(QStringLiteral("dsk-card-hidden"));
    ASSERT_TRUE(spinUntil([&] { return !shownKeys().contains(QStringLiteral("p:ov2")); }));
    // The hidden controller names the conversation "p2p:ov2", while the list uses "p:ov2".
    EXPECT_TRUE(controller->contains(QStringLiteral("p2p:ov2")));
    // The recorded call holds the conversation type, the peer and the new state: 1 for a person
    // here, against 2 for the team in the next test, and a final 1 for muted.
    EXPECT_TRUE(port->calls.contains(QStringLiteral("mute:1:ov2:1")));
    EXPECT_TRUE(spinUntil([&] { return toggle(QStringLiteral("dsk-card-mute"))->value(); }));
    EXPECT_TRUE(toggle(QStringLiteral("dsk-card-hidden"))->value());

    // A mute the IM service refuses flips back with its toast.
    port->answer = [](const QString &call) {
        if (call.startsWith(QLatin1String("mute:")))
            throw StateError(QStringLiteral("code=500"));
    };
    click(QStringLiteral("dsk-card-mute"));
    // The toast has to be awaited first: the switch was on before the click and is on again after
    // the refusal, so its value alone would prove nothing.
    EXPECT_TRUE(spinUntil([&] { return toasts().contains(ChatSettingsState::kMuteFailedText); }));
    EXPECT_TRUE(toggle(QStringLiteral("dsk-card-mute"))->value());
    EXPECT_TRUE(row(QStringLiteral("p:ov2"))->muted);
}

TEST_F(LiveCardChatTest, ATeamCardActsOnItsOwnTeamWhileAnotherIsOpen)
{
    DskLiveHomePage &shown = showPage();
    // Opening 41 makes the selected conversation differ from the card's team, so a card acting on
    // the selection would mute the wrong row.
    runTask(shown.home().open(QStringLiteral("t:41")));
    ASSERT_EQ(shown.home().selectedKey(), QStringLiteral("t:41"));
    DskListEntry other;
    other.key = QStringLiteral("t:42");
    other.peerId = QStringLiteral("42");
    other.title = QStringLiteral("运营组");
    other.isTeam = true;
    runTask(shown.shell().state().cards().presentStageTeam(other));
    ASSERT_TRUE(spinUntil([&] { return toggle(QStringLiteral("dsk-team-card-mute")) != nullptr; }));
    click(QStringLiteral("dsk-team-card-mute"));
    ASSERT_TRUE(spinUntil([&] { return row(QStringLiteral("t:42"))->muted; }));
    // Comparing the whole list of calls also shows that no second mute went out for 41.
    EXPECT_EQ(port->calls, QStringList{QStringLiteral("mute:2:42:1")});
    EXPECT_FALSE(row(QStringLiteral("t:41"))->muted);
}

// The product server's list carries no pins: the one kept in the store holds over it.
TEST_F(LiveCardChatTest, APinKeptInTheStoreHoldsOverAListThatDoesNotCarryIt)
{
    // Saved before the page is built, so the pin is already there when the home loads its list.
    runTask(stickTops->save(QStringLiteral("ov1"), {7}));
    showPage();
    EXPECT_TRUE(row(QStringLiteral("p:ov2"))->stickTop);
    EXPECT_FALSE(row(QStringLiteral("t:41"))->stickTop);
    showPersonCard();
    EXPECT_TRUE(toggle(QStringLiteral("dsk-card-pin"))->value());
}

// A card for a team the list does not hold has nothing to act on: no chat settings.
TEST_F(LiveCardChatTest, ATeamWithoutARowHasNoChatSettings)
{
    DskLiveHomePage &shown = showPage();
    DskListEntry outside;
    outside.key = QStringLiteral("t:99");
    outside.peerId = QStringLiteral("99");
    outside.title = QStringLiteral("外面的群");
    outside.isTeam = true;
    server.on(QStringLiteral("GET /api/v1/teams/99"), FakeReply::json(404, "{}"));
    runTask(shown.shell().state().cards().presentStageTeam(outside));
    // Waits for the card itself, since a missing switch says nothing while the card is still being
    // built.
    ASSERT_TRUE(spinUntil([&] { return page->findChild<QWidget *>(QStringLiteral("dsk-team-card")) != nullptr; }));
    EXPECT_FALSE(toggle(QStringLiteral("dsk-team-card-mute")));
}

} // namespace
} // namespace orvane::test
