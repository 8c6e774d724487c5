/*
 * Checks the row menu of the conversation list (delete, mute, stick, pop out), the rename and
 * clearing of an opened team, and the delete helper called directly. Two sides are faked: the IM
 * service is a port that logs its calls as strings and refuses when `answer` throws, and the
 * product server is an HTTP fake with one reply per route. Tests change args and deps before
 * startHome() builds the home, then run a menu task and compare the row keys, the snack texts, the
 * logged calls and the queue of unfinished deletes.
 */
#include "core/transport/errors.h"
#include "desktop/live/dsk_delete_conversation.h"
#include "desktop/live/dsk_row_actions.h"
#include "im/stores/stick_top_store.h"
#include "live_home_fixture.h"

#include <gtest/gtest.h>

namespace orvane::test {
namespace {

// Three people with falling times, 12:00, 11:00 and 10:00, which gives the order p:ov2, p:ov3,
// p:ov4. Each constant is one bare JSON object, so tests join them with commas.
const QByteArray kRowOv2 = R"({"id":7,"conv_type":"p2p","peer":{"accid":"ov2","nickname":"小二"},)"
                        R"("last":{"body":"a","at":"2026-03-07T12:00:00Z"}})";
const QByteArray kRowOv3 = R"({"id":8,"conv_type":"p2p","peer":{"accid":"ov3"},"last":{"body":"b","at":"2026-03-07T11:00:00Z"}})";
const QByteArray kOv4 = R"({"id":9,"conv_type":"p2p","peer":{"accid":"ov4"},"last":{"body":"c","at":"2026-03-07T10:00:00Z"}})";

using RowActionsTest = LiveActionsFixture;

// The order of the two deletes matters: p:ov3 is open, so removing p:ov2 first shows that the
// selection survives, and removing p:ov3 afterwards shows that it is cleared.
TEST_F(RowActionsTest, DeletingTheSelectedRowClearsTheStageAndAnotherRowLeavesIt)
{
    server.on(QStringLiteral("POST /api/v1/conversations"),
              FakeReply::ok(R"({"id":8,"conv_type":"p2p","peer":{"accid":"ov3"}})"));
    server.on(QStringLiteral("DELETE /api/v1/conversations/7"), FakeReply::ok());
    server.on(QStringLiteral("DELETE /api/v1/conversations/8"), FakeReply::ok());
    DskLiveHome &live = startHome(kRowOv2 + "," + kRowOv3 + "," + kOv4);
    runTask(live.open(QStringLiteral("p:ov3")));
    ASSERT_TRUE(live.openedRow().has_value());

    runTask(live.onMenu(QStringLiteral("p:ov2"), DskThreadMenu::remove));
    EXPECT_EQ(keys(), (QStringList{"p:ov3", "p:ov4"}));
    EXPECT_EQ(live.selectedKey(), QStringLiteral("p:ov3"));
    EXPECT_TRUE(live.openedRow().has_value());

    runTask(live.onMenu(QStringLiteral("p:ov3"), DskThreadMenu::remove));
    EXPECT_EQ(keys(), (QStringList{"p:ov4"}));
    EXPECT_EQ(live.selectedKey(), std::nullopt);
    EXPECT_EQ(live.openedRow(), std::nullopt);
    EXPECT_EQ(snacks, (QStringList{kDskDeletedText, kDskDeletedText}));
    // Both logged calls belong to ov2. The row of ov3 has no IM conversation here, so its delete
    // reaches the product server and not the port.
    EXPECT_EQ(port->calls, (QStringList{"delete:ov1|1|ov2:cloud", "delete:ov1|1|ov2:local"}));
}

// Once the IM side has gone through, the delete cannot be undone, so a server error no longer
// brings the row back. The remaining half is kept in the queue with cloudDone true and coreDone
// false.
TEST_F(RowActionsTest, AServerFailureAfterTheImDeleteLeavesTheRowGoneAndTheQueueOwingTheServer)
{
    server.on(QStringLiteral("DELETE /api/v1/conversations/7"), FakeReply::json(500, R"({"code":500,"message":"x"})"));
    DskLiveHome &live = startHome(kRowOv2 + "," + kRowOv3);
    runTask(live.onMenu(QStringLiteral("p:ov2"), DskThreadMenu::remove));
    EXPECT_EQ(keys(), (QStringList{"p:ov3"})) << "the IM conversation is gone: the row is not put back";
    EXPECT_EQ(snacks, (QStringList{kDskDeleteDeferredText}));
    const QList<PendingCloudDelete> entries = queued();
    ASSERT_EQ(entries.size(), 1);
    EXPECT_EQ(entries.front().nimId, QStringLiteral("ov1|1|ov2"));
    EXPECT_TRUE(entries.front().cloudDone);
    EXPECT_FALSE(entries.front().coreDone);
}

// ov4 has no IM conversation, so when the server refuses, nothing has been deleted anywhere. The
// row therefore returns and the queue stays empty, unlike a failure after an IM delete.
TEST_F(RowActionsTest, ARefusedDeleteRestoresTheRowAtTheEndOfAShrunkList)
{
    server.on(QStringLiteral("DELETE /api/v1/conversations/9"),
              [](const RecordedRequest &) {
                  FakeReply reply = FakeReply::json(500, R"({"code":500,"message":"x"})");
                  // Keeps the delete unanswered long enough for a reload to finish in between.
                  reply.delay = std::chrono::milliseconds(300);
                  return reply;
              });
    DskLiveHome &live = startHome(kRowOv2 + "," + kRowOv3 + "," + kOv4);
    // Registered after the first load, so the next reload is the one that gets the single-row
    // list.
    server.on(kList, liveConversationRows(kRowOv2));
    // The task is held and not awaited: the row is already gone from the list while the server's
    // answer is outstanding.
    QCoro::Task<void> deleting = live.onMenu(QStringLiteral("p:ov4"), DskThreadMenu::remove);
    EXPECT_EQ(keys(), (QStringList{"p:ov2", "p:ov3"}));

    // A reload lands while the server still thinks.
    time.advance(DskLiveHome::kReloadPeriod);
    // The count is 2 because the initial load was the first request; busy() must be false too, so
    // that the reply has been applied and not just sent.
    ASSERT_TRUE(spinUntil([&] { return server.count(kList) == 2 && !live.busy(); }));
    EXPECT_EQ(keys(), (QStringList{"p:ov2"}));

    runTask(std::move(deleting));
    // ov4 stood at index 2, but the reloaded list has one row, so it comes back at index 1, the
    // new end.
    EXPECT_EQ(keys(), (QStringList{"p:ov2", "p:ov4"}));
    EXPECT_EQ(snacks, (QStringList{kDskDeleteFailedText}));
    EXPECT_TRUE(queued().isEmpty());
}

TEST_F(RowActionsTest, MuteChangesAtOnceAndTakesItBackOnlyWhenItDidNotHold)
{
    // Without a team id the row is keyed by its conversation id, c:5, and there is no peer to name
    // to the IM service, so no call is logged.
    const QByteArray teamWithoutId = R"({"id":5,"conv_type":"team","peer":{"name":"无号"}})";
    DskLiveHome &live = startHome(kRowOv2 + "," + teamWithoutId);
    QList<bool> shown;
    // Records the flag at every change signal, because the end state alone would look as if
    // nothing had happened.
    QObject::connect(&live, &DskLiveHome::changed, [&] {
        for (const DskRow &row : live.rows())
            if (row->id == 5)
                shown.append(row->muted);
    });

    runTask(live.onMenu(QStringLiteral("c:5"), DskThreadMenu::mute));
    EXPECT_EQ(shown, (QList<bool>{true, false})) << "changed, then taken back";
    EXPECT_TRUE(port->calls.isEmpty());
    EXPECT_TRUE(snacks.isEmpty()) << "silently";

    // A throwing answer makes the IM service refuse: the flag is taken back and, unlike the row
    // without a peer, the user is told.
    port->answer = [](const QString &) { throw StateError(QStringLiteral("code=500")); };
    runTask(live.onMenu(QStringLiteral("p:ov2"), DskThreadMenu::mute));
    EXPECT_FALSE(live.rows().front()->muted);
    EXPECT_EQ(snacks, (QStringList{"免打扰没有改成"}));

    port->answer = [](const QString &) {};
    runTask(live.onMenu(QStringLiteral("p:ov2"), DskThreadMenu::mute));
    EXPECT_TRUE(live.rows().front()->muted);
    // The two calls are identical because the failed attempt was taken back, so the second one
    // switches mute on again instead of off.
    EXPECT_EQ(port->calls, (QStringList{"mute:1:ov2:1", "mute:1:ov2:1"}));
}

TEST_F(RowActionsTest, StickStoresTheIdAndTellsTheImService)
{
    auto sticks = std::make_shared<MemoryStickTopStore>();
    // Set before startHome(), so the home works on a store the test can read back.
    args.stickTop = sticks;
    DskLiveHome &live = startHome(kRowOv2 + "," + kRowOv3);
    runTask(live.onMenu(QStringLiteral("p:ov3"), DskThreadMenu::stick));
    EXPECT_EQ(keys(), (QStringList{"p:ov3", "p:ov2"})) << "a row on top sorts first";
    EXPECT_EQ(runTask(sticks->load(QStringLiteral("ov1"))), (QSet<qint64>{8}));
    EXPECT_TRUE(port->calls.isEmpty()) << "the IM service knows no conversation of ov3";

    runTask(live.onMenu(QStringLiteral("p:ov2"), DskThreadMenu::stick));
    EXPECT_EQ(port->calls, (QStringList{"stick:ov1|1|ov2:1"}));
    // The store keeps conversation ids per account: sticking 7 adds to the set and leaves 8 in it.
    EXPECT_EQ(runTask(sticks->load(QStringLiteral("ov1"))), (QSet<qint64>{7, 8}));
}

TEST_F(RowActionsTest, PopOutOpensTheChildWindowOfTheKey)
{
    QStringList opened;
    // The hook gets "chat:" plus the row's key as window id and the nickname as title. The second
    // popout below uses a key with no row and must open nothing.
    deps.openWindow = [&opened](QString windowId, QString title) -> QCoro::Task<void> {
        opened.append(windowId + QLatin1Char(' ') + title);
        co_return;
    };
    DskLiveHome &live = startHome(kRowOv2);
    runTask(live.onMenu(QStringLiteral("p:ov2"), DskThreadMenu::popout));
    runTask(live.onMenu(QStringLiteral("p:none"), DskThreadMenu::popout));
    EXPECT_EQ(opened, (QStringList{"chat:p:ov2 小二"}));
}

TEST_F(RowActionsTest, TheOpenedTeamIsRenamedAndClearedThroughTheChatScreensHook)
{
    const QByteArray team = R"({"id":8,"conv_type":"team","peer":{"team_id":"41","name":"旧名"}})";
    QStringList cleared;
    // Plays the chat screen's part in order: it notes which row it was given, shows a text and
    // then calls cleared(), which tells the home to drop the row.
    deps.clearConversationHistory = [&cleared](DskClearHistoryCall call) -> QCoro::Task<void> {
        cleared.append(winPeerKey(call.row) + QLatin1Char(' ') + call.row.peer.name.value_or(QString()));
        call.snack(QStringLiteral("已清空"));
        call.cleared();
        co_return;
    };
    DskLiveHome &live = startHome(kRowOv2 + "," + team);
    // True although no row is opened yet, so this does not say whether there is something to
    // clear; clearOpened() has to handle that case itself and does nothing.
    ASSERT_TRUE(live.canClearOpened());
    runTask(live.clearOpened());
    EXPECT_TRUE(cleared.isEmpty()) << "nothing is opened";

    runTask(live.open(QStringLiteral("t:41")));
    // The list row and the opened row are checked separately, since both must take the new name.
    // The clear that follows hands the hook the renamed row.
    live.applyOpenedTeamName(QStringLiteral("新名"));
    EXPECT_EQ(live.rows().at(1)->peer.name, QStringLiteral("新名"));
    EXPECT_EQ(live.openedRow()->peer.name, QStringLiteral("新名"));

    runTask(live.clearOpened());
    EXPECT_EQ(cleared, (QStringList{"t:41 新名"}));
    EXPECT_EQ(snacks, (QStringList{"已清空"}));
    EXPECT_EQ(keys(), (QStringList{"p:ov2"}));
    EXPECT_EQ(live.selectedKey(), std::nullopt);
    EXPECT_EQ(live.openedRow(), std::nullopt);
}

// One delete straight through the helper: the IM side recorded, the product server on the
// loopback fake, the queue over memory.
class DeleteConversationTest : public LiveActionsFixture
{
protected:
    // Builds a request whose IM and server deletes go to the fixture's fakes. An id of 0 stands
    // for a conversation the server does not know, and an empty nimId for one the IM service does
    // not have.
    DskDeleteRequest request(qint64 id, std::optional<QString> nimId, bool online)
    {
        DskDeleteRequest made;
        made.row.id = id;
        made.row.peer.accid = QStringLiteral("ov2");
        made.imDelete = [this](QString nim, bool localOnly) { return port->deleteConversation(nim, localOnly); };
        made.coreDelete = [this](qint64 conversation) {
            return core->deleteConversation(QStringLiteral("tok"), conversation);
        };
        made.nimIdSource = [nimId](ConversationSummary) -> QCoro::Task<std::optional<QString>> { co_return nimId; };
        made.online = online;
        made.queue = queue;
        made.timers = &time;
        return made;
    }
};

TEST_F(DeleteConversationTest, EachPathCallsWhatItOwesAndLeavesTheRestQueued)
{
    // One line of the table: the first four values after the name are the situation, coreStatus is
    // the server's reply, and the rest is what must come out.
    struct Case
    {
        const char *name;
        qint64 id;
        std::optional<QString> nimId;
        bool online;
        bool imRefuses;
        int coreStatus; // 0: no server delete expected
        DskDeleteResult result;
        QStringList imCalls;
        QList<std::pair<bool, bool>> entries; // cloud done, core done
    };
    const QString nim = QStringLiteral("ov1|1|ov2");
    const DskDeleteResult removed{UserCloudDelete::Removed, false};
    const DskDeleteResult queuedResult{UserCloudDelete::Queued, true};
    // Entries read (cloud done, core done). Offline with a working server deletes locally and
    // leaves (false, true); a server error after the cloud delete leaves (true, false); offline
    // plus a server error leaves (false, false). When both sides succeed, no entry remains. An IM
    // refusal stops the rest, so nothing is queued either.
    const QList<Case> cases{
        {"no IM id, server row: server only", 7, std::nullopt, true, false, 200, removed, {}, {}},
        {"no IM id, no server row: nothing", 0, std::nullopt, true, false, 0, removed, {}, {}},
        {"online", 7, nim, true, false, 200, removed, {"delete:" + nim + ":cloud", "delete:" + nim + ":local"}, {}},
        {"offline", 7, nim, false, false, 200, queuedResult, {"delete:" + nim + ":local"}, {{false, true}}},
        {"IM refuses: nothing else", 7, nim, true, true, 0, {UserCloudDelete::Failed, false},
         {"delete:" + nim + ":cloud"}, {}},
        {"server unknown: the queue owes its side", 0, nim, true, false, 0, removed,
         {"delete:" + nim + ":cloud", "delete:" + nim + ":local"}, {{true, false}}},
        {"server fails after the cloud delete", 7, nim, true, false, 500, queuedResult,
         {"delete:" + nim + ":cloud", "delete:" + nim + ":local"}, {{true, false}}},
        {"server fails after an offline delete", 7, nim, false, false, 500, queuedResult,
         {"delete:" + nim + ":local"}, {{false, false}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one IM id and one queue, so the entry of the previous case has to go
        // before the next one runs.
        runTask(queue->forget(nim));
        port->calls.clear();
        // Refuses just the cloud call. The flag is captured by value because the port keeps the
        // handler beyond this iteration.
        port->answer = [refuses = c.imRefuses](const QString &call) {
            if (refuses && call.endsWith(QLatin1String(":cloud")))
                throw StateError(QStringLiteral("NIM 删除会话 失败 code=403"));
        };
        const QString route = QStringLiteral("DELETE /api/v1/conversations/%1").arg(c.id);
        server.on(route, c.coreStatus == 500 ? FakeReply::json(500, R"({"code":500,"message":"x"})") : FakeReply::ok());
        // The server's count runs on across cases that share id 7, so the difference is compared
        // and not the total.
        const int before = server.count(route);

        EXPECT_EQ(runTask(dskDeleteConversation(request(c.id, c.nimId, c.online))), c.result);
        EXPECT_EQ(port->calls, c.imCalls);
        EXPECT_EQ(server.count(route) - before, c.coreStatus ? 1 : 0);
        QList<std::pair<bool, bool>> entries;
        for (const PendingCloudDelete &entry : queued())
            entries.append({entry.cloudDone, entry.coreDone});
        EXPECT_EQ(entries, c.entries);
    }
}

// The same failure that yields a queued result in the table above throws here: with no queue to
// remember the unfinished half, the caller has to learn of it.
TEST_F(DeleteConversationTest, WithoutAQueueAServerFailurePassesOn)
{
    DskDeleteRequest made = request(7, QStringLiteral("ov1|1|ov2"), true);
    made.queue = nullptr;
    server.on(QStringLiteral("DELETE /api/v1/conversations/7"), FakeReply::json(500, R"({"code":500,"message":"x"})"));
    EXPECT_ANY_THROW(runTask(dskDeleteConversation(std::move(made))));
}

TEST(DskRowActionHelpers, PeerIdAndImTypeFollowTheRow)
{
    ConversationSummary person;
    // Blanks around an id are trimmed before it is used.
    person.peer.accid = QStringLiteral(" ov2 ");
    EXPECT_EQ(dskPeerId(person), QStringLiteral("ov2"));
    EXPECT_EQ(dskNimTypeCode(person), 1);

    ConversationSummary team;
    team.peer.convType = QStringLiteral("team");
    // A leftover accid must not be taken for the peer of a team row.
    team.peer.accid = QStringLiteral("ov2");
    EXPECT_EQ(dskPeerId(team), QString()) << "a team without a team id has no peer id";
    EXPECT_EQ(dskNimTypeCode(team), 2);
    team.peer.teamId = QStringLiteral(" 41 ");
    // The middle field of the IM id overrides the default: "ov1|3|41" gives 3. An id that does not
    // split this way, like "broken" below, falls back to 2 for a team.
    team.nimConversationId = QStringLiteral("ov1|3|41");
    EXPECT_EQ(dskPeerId(team), QStringLiteral("41"));
    EXPECT_EQ(dskNimTypeCode(team), 3);
    team.nimConversationId = QStringLiteral("broken");
    EXPECT_EQ(dskNimTypeCode(team), 2);
}

} // namespace
} // namespace orvane::test
