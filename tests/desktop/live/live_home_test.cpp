/*
 * Drives the live home through its reloads, its opening of conversations and its update notices
 * against a loopback product server on manual time. A test registers replies, starts the home,
 * moves the clock by the reload period or calls the home directly, and waits until it is no longer
 * busy. It then reads the shown keys, the opened row and the server's request counts. The hooks
 * for sign-out and for closing child windows write to one shared log, which makes their order
 * visible. Replies and dependencies have to be in place before the home starts, because its first
 * load begins at once.
 */
#include "chat/chat_memory_wipe.h"
#include "core/async/sleep.h"
#include "core/api/io_core_client.h"
#include "desktop/boot/boot_trace.h"
#include "desktop/live/dsk_live_home.h"
#include "desktop/live/dsk_update_notice.h"
#include "fake_server.h"
#include "im/read/nim_startup_grace.h"
#include "manual_time.h"
#include "network_threads.h"
#include "platform/memory_secure_storage.h"
#include "run_task.h"
#include "update/update_client.h"
#include "update/update_controller.h"
#include "update/update_skip_store.h"

#include <gtest/gtest.h>

namespace orvane::test {
namespace {

const QString kLiveList = QStringLiteral("GET /api/v1/conversations");
const QString kLiveFriends = QStringLiteral("GET /api/v1/friends");

// Wraps the given rows in the server's list form. An empty argument gives a valid empty list, and
// several rows must bring their own commas.
FakeReply liveRows(const QByteArray &items)
{
    return FakeReply::ok(R"({"items":[)" + items + "]}");
}

const QByteArray kLiveOv2Row = R"({"id":7,"conv_type":"p2p","peer":{"accid":"ov2","nickname":"小二"},)"
                               R"("last":{"body":"hi","at":"2026-03-07T10:00:00Z"}})";

// A live home over the loopback product server (the list read straight from it), on manual
// time, with the child-window closing and the two hooks recorded in one log.
class LiveHomeTest : public ::testing::Test
{
protected:
    // The friend ov9 has no conversation in the lists used below, so it shows as a placeholder row
    // with the key p:ov9.
    LiveHomeTest()
    {
        server.on(kLiveFriends, FakeReply::ok(R"({"items":[{"accid":"ov9","nickname":"九"}],"has_more":false})"));
        args.core = core;
        args.session = SessionInfo{QStringLiteral("ov1"), QStringLiteral("tok")};
        args.onUnauthorized = [this]() -> QCoro::Task<void> {
            log.append(QStringLiteral("unauthorized"));
            co_return;
        };
        args.logout = [this]() -> QCoro::Task<void> {
            log.append(QStringLiteral("logout"));
            co_return;
        };
        deps.timers = &time;
        deps.clock = &time;
        deps.trace = &trace;
        deps.closeChatWindows = [this]() -> QCoro::Task<void> {
            log.append(QStringLiteral("close children"));
            // Closing takes a turn of the event loop: the hook must wait for it.
            co_await sleepFor(systemTimers(), std::chrono::milliseconds(0));
            // Logged only after the coroutine has been suspended once, so a caller that does not
            // await the closing gets its own entry in before this one.
            log.append(QStringLiteral("children closed"));
        };
    }

    ~LiveHomeTest() override
    {
        // A reload the home left on its way ends with the test.
        home.reset();
        // The core client can still have requests out after the home is gone. They are ended while
        // the server and the clock they use exist.
        endCallsInFlight(*core);
    }

    // Returns while the first load is still out, which lets a test look at the busy state. The
    // home gets args and deps as they are now, so later changes to args have to go through
    // setArgs.
    DskLiveHome &startHome()
    {
        home = std::make_unique<DskLiveHome>(args, deps);
        home->start();
        return *home;
    }

    // Gives false if the home is still busy when the wait runs out, so the result has to be
    // checked.
    bool settled() { return spinUntil([this] { return !home->busy(); }); }

    // The keys in shown order, friends without a conversation included.
    QStringList keys() const
    {
        QStringList shown;
        for (const DskEntry &entry : home->model()->entries())
            shown.append(entry->key);
        return shown;
    }

    FakeServer server;
    ManualTime time;
    BootTraceRing trace{[](const QString &) {}, time, time};
    std::shared_ptr<CoreClient> core = std::make_shared<IoCoreClient>(server.baseUrl(), time);
    LiveHomeArgs args;
    DskLiveHomeDeps deps;
    // Written by the hooks and the closing of child windows; empty means that none of them ran.
    QStringList log;
    std::unique_ptr<DskLiveHome> home;
};

TEST_F(LiveHomeTest, AFailedFirstLoadSaysSoAndALaterFailureKeepsTheRows)
{
    // One reply for each load in turn: a failure with nothing to show yet, a good list, then a
    // failure with rows on screen.
    server.on(kLiveList, QList<FakeReply>{FakeReply::json(500, "{}"), liveRows(kLiveOv2Row), FakeReply::json(503, "{}")});
    DskLiveHome &live = startHome();
    // The start does not wait for the answer, so the home has no result yet at this point.
    EXPECT_TRUE(live.loading());
    ASSERT_TRUE(settled());
    EXPECT_FALSE(live.loading());
    EXPECT_EQ(live.errorText(), DskLiveHome::kLoadFailedText);
    EXPECT_TRUE(live.rows().isEmpty());

    time.advance(DskLiveHome::kReloadPeriod);
    ASSERT_TRUE(settled());
    // The good load also clears the failure text of the one before.
    EXPECT_EQ(live.errorText(), std::nullopt);
    EXPECT_EQ(keys(), (QStringList{"p:ov2", "p:ov9"})) << "the friend without a conversation shows too";

    time.advance(DskLiveHome::kReloadPeriod);
    ASSERT_TRUE(settled());
    // Three requests show that the third load really ran, so the unchanged rows below come from a
    // failure that was absorbed.
    EXPECT_EQ(server.count(kLiveList), 3);
    EXPECT_EQ(live.errorText(), std::nullopt);
    EXPECT_EQ(keys(), (QStringList{"p:ov2", "p:ov9"}));
    EXPECT_TRUE(log.isEmpty());
}

TEST_F(LiveHomeTest, AnUnauthorisedListClosesTheChildrenBeforeTheHook)
{
    server.on(kLiveList, FakeReply::json(401, R"({"code":401,"message":"expired"})"));
    startHome();
    // Waits for the entries rather than for the end of the load, because the closing needs turns
    // of the event loop of its own.
    ASSERT_TRUE(spinUntil([this] { return log.size() == 3; }));
    EXPECT_EQ(log, (QStringList{"close children", "children closed", "unauthorized"}));
    EXPECT_TRUE(settled());
    // A refused list ends the load before the friends are asked for.
    EXPECT_EQ(server.count(kLiveFriends), 0);
}

TEST_F(LiveHomeTest, ATickDuringALoadIsDropped)
{
    server.on(kLiveList, liveRows(kLiveOv2Row));
    DskLiveHome &live = startHome();
    ASSERT_TRUE(live.busy());
    // The reload falls due while the first load is out. The single request counted below shows
    // that it was neither run beside that load nor kept for later.
    time.advance(DskLiveHome::kReloadPeriod);
    EXPECT_TRUE(settled());
    EXPECT_EQ(server.count(kLiveList), 1);
}

TEST_F(LiveHomeTest, AMemoryWipeReloadsTheListAtOnceSoTheTeamRowKeepsNoPreview)
{
    // The two versions of the row differ only in the last message, so the preview alone tells
    // which reply is on screen.
    const QByteArray before = R"({"id":3,"conv_type":"team","peer":{"team_id":"41","name":"周末"},)"
                              R"("last":{"body":"周六七点集合","at":"2026-03-07T10:00:00Z"}})";
    const QByteArray after = R"({"id":3,"conv_type":"team","peer":{"team_id":"41","name":"周末"}})";
    // The first load and the direct load take the first two replies, and the reload after the wipe
    // takes the third. The fourth is there in case one more load runs, which the count at the end
    // would then report.
    server.on(kLiveList, QList<FakeReply>{liveRows(before), liveRows(before), liveRows(after), liveRows(after)});
    server.on(QStringLiteral("GET /api/v1/teams/41"), FakeReply::ok(R"({"team_id":"41","name":"周末","members":[]})"));
    // Finds the row by its title, as this is the same before and after the wipe. An empty result
    // means the row is missing.
    const auto preview = [this] {
        for (const DskEntry &entry : home->model()->entries())
            if (entry->title == QStringLiteral("周末"))
                return entry->preview;
        return QString();
    };
    DskLiveHome &live = startHome();
    ASSERT_TRUE(settled());
    EXPECT_EQ(preview(), QStringLiteral("周六七点集合"));

    // A wipe while a load runs reloads once that load is over.
    live.load();
    ASSERT_TRUE(live.busy());
    Q_EMIT MemoryWipeBus::instance().wiped(QStringLiteral("41"));
    // The count goes up when the request arrives, before its rows are shown, so the end of the
    // load has to be awaited too.
    ASSERT_TRUE(spinUntil([&] { return server.count(kLiveList) == 3 && !live.busy(); }));
    // The clock has not moved in this test, so only the wipe can have caused this reload. Without
    // a last message the team row falls back to its general word.
    EXPECT_EQ(preview(), QStringLiteral("群聊")) << "without waiting for the regular reload";

    // After the stop the home must no longer react to the bus, which is shared by the whole
    // process.
    live.stop();
    Q_EMIT MemoryWipeBus::instance().wiped(QStringLiteral("41"));
    EXPECT_FALSE(live.busy()) << "a stopped home reads nothing";
    EXPECT_EQ(server.count(kLiveList), 3);
}

TEST_F(LiveHomeTest, TheCoreListStandsInDuringTheReadModelsStartUpGrace)
{
    // The co_return after the throw is never reached but makes the lambda a coroutine. The
    // exception is then kept in the task and comes out where the home awaits it, not at the call.
    deps.readConversations = [](QString, QString) -> QCoro::Task<QList<ConversationSummary>> {
        throw NimStartupPending();
        co_return {};
    };
    server.on(kLiveList, liveRows(kLiveOv2Row));
    startHome();
    ASSERT_TRUE(settled());
    // One request shows that the same load went on to the server's list, without waiting for the
    // next reload.
    EXPECT_EQ(server.count(kLiveList), 1);
    EXPECT_EQ(keys(), (QStringList{"p:ov2", "p:ov9"}));
}

TEST_F(LiveHomeTest, TeamFacesAreFetchedOnceAndAFailureIsNotRetried)
{
    server.on(kLiveList, liveRows(R"({"id":3,"conv_type":"team","peer":{"team_id":"41","name":"周末"}},)"
                                  R"({"id":4,"conv_type":"team","peer":{"team_id":"42","name":"失败"}})"));
    server.on(QStringLiteral("GET /api/v1/teams/41"), FakeReply::ok(R"({"team_id":"41","name":"周末","members":[]})"));
    server.on(QStringLiteral("GET /api/v1/teams/42"), FakeReply::json(500, "{}"));
    DskLiveHome &live = startHome();
    // The faces are fetched apart from the list load, so the failure is awaited by itself before
    // the clock moves.
    ASSERT_TRUE(spinUntil([&] { return live.teamFaces().failed(QStringLiteral("42")); }));
    // Two more loads bring the list requests to three, and each team must still have been asked
    // for only once.
    for (int tick = 0; tick < 2; ++tick) {
        time.advance(DskLiveHome::kReloadPeriod);
        ASSERT_TRUE(settled());
    }
    EXPECT_EQ(server.count(kLiveList), 3);
    EXPECT_EQ(server.count(QStringLiteral("GET /api/v1/teams/41")), 1);
    EXPECT_EQ(server.count(QStringLiteral("GET /api/v1/teams/42")), 1);
    const int row = live.model()->rowOf(QStringLiteral("t:41"));
    ASSERT_GE(row, 0);
    // The team came back without members, so its single face is the first character of its name,
    // without a picture.
    EXPECT_EQ(live.model()->entries().at(row)->faces, (QList<TeamAvatarFace>{{QStringLiteral("周"), std::nullopt}}));
}

TEST_F(LiveHomeTest, OpeningAFriendPlaceholderGivesItsServerConversation)
{
    server.on(kLiveList, liveRows(kLiveOv2Row));
    // The id 12 appears nowhere in the list, so finding it in the row proves that this answer was
    // used.
    server.on(QStringLiteral("POST /api/v1/conversations"),
              FakeReply::ok(R"({"id":12,"conv_type":"p2p","peer":{"accid":"ov9","nickname":"九"}})"));
    DskLiveHome &live = startHome();
    ASSERT_TRUE(settled());

    runTask(live.open(QStringLiteral("p:ov9")));
    ASSERT_TRUE(live.openedRow().has_value());
    EXPECT_EQ(live.openedRow()->id, 12);
    EXPECT_EQ(live.selectedKey(), QStringLiteral("p:ov9"));
    // The placeholder is replaced in its place: its key and position stay, and only the row behind
    // it gains an id.
    EXPECT_EQ(keys(), (QStringList{"p:ov2", "p:ov9"}));
    EXPECT_EQ(live.rows().at(1)->id, 12);
    EXPECT_EQ(server.last().body, QByteArray(R"({"peer_accid":"ov9"})"));

    // Offline, the row opens as it is.
    LiveHomeArgs offline = live.args();
    offline.offline = true;
    live.setArgs(offline);
    runTask(live.open(QStringLiteral("p:ov2")));
    // Here the id is the one from the list, and the unchanged count below shows that the server
    // was not asked.
    EXPECT_EQ(live.openedRow()->id, 7);
    EXPECT_EQ(server.count(QStringLiteral("POST /api/v1/conversations")), 1);
}

// Clicking another conversation: the stage leaves the open one at once, not when the server
// has answered for the new one (a text typed meanwhile went to the old conversation).
TEST_F(LiveHomeTest, OpeningAnotherConversationLeavesTheOpenOneBeforeTheServerAnswers)
{
    server.on(kLiveList, liveRows(kLiveOv2Row));
    // The replies go out in the order of the requests, ov2 first and then ov9.
    server.on(QStringLiteral("POST /api/v1/conversations"),
              QList<FakeReply>{FakeReply::ok(R"({"id":7,"conv_type":"p2p","peer":{"accid":"ov2","nickname":"二"}})"),
                               FakeReply::ok(R"({"id":12,"conv_type":"p2p","peer":{"accid":"ov9","nickname":"九"}})")});
    DskLiveHome &live = startHome();
    ASSERT_TRUE(settled());
    runTask(live.open(QStringLiteral("p:ov2")));
    ASSERT_TRUE(live.openedRow().has_value());
    ASSERT_EQ(live.openedRow()->peer.accid, QStringLiteral("ov2"));

    // The task runs up to its first wait as soon as it is called, so what it does before the
    // server answers can be seen here without awaiting it.
    auto opening = live.open(QStringLiteral("p:ov9"));
    EXPECT_EQ(live.selectedKey(), QStringLiteral("p:ov9"));
    EXPECT_FALSE(live.openedRow().has_value()) << "the stage still showed " << live.openedRow()->peer.accid.toStdString();
    // The task has to be finished before the result is checked, and before the test ends with it
    // still out.
    runTask(std::move(opening));
    ASSERT_TRUE(live.openedRow().has_value());
    EXPECT_EQ(live.openedRow()->id, 12);

    // Opening the open one again keeps it on the stage meanwhile.
    auto again = live.open(QStringLiteral("p:ov9"));
    // The choice has not changed, so the stage is not emptied while the server is asked again.
    EXPECT_TRUE(live.openedRow().has_value());
    runTask(std::move(again));
}

// Two conversations clicked one after the other: the one whose server answers last does not
// take the stage back from the one the user chose last.
TEST_F(LiveHomeTest, AnEarlierOpenAnsweringLastLeavesTheLaterChoiceOnTheStage)
{
    server.on(kLiveList, liveRows(kLiveOv2Row));
    FakeReply slow = FakeReply::ok(R"({"id":7,"conv_type":"p2p","peer":{"accid":"ov2","nickname":"二"}})");
    // Long enough for the second open to be answered while the first one still waits.
    slow.delay = std::chrono::milliseconds(300);
    server.on(QStringLiteral("POST /api/v1/conversations"),
              QList<FakeReply>{slow, FakeReply::ok(R"({"id":12,"conv_type":"p2p","peer":{"accid":"ov9","nickname":"九"}})")});
    DskLiveHome &live = startHome();
    ASSERT_TRUE(settled());

    // Started first so that its request takes the slow reply; the second open then runs from start
    // to end in between.
    auto first = live.open(QStringLiteral("p:ov2"));
    runTask(live.open(QStringLiteral("p:ov9")));
    ASSERT_TRUE(live.openedRow().has_value());
    EXPECT_EQ(live.openedRow()->id, 12);
    // The late answer arrives only here, so the checks after it are the ones that matter. The
    // state before it was already right.
    runTask(std::move(first));
    EXPECT_EQ(live.selectedKey(), QStringLiteral("p:ov9"));
    ASSERT_TRUE(live.openedRow().has_value());
    EXPECT_EQ(live.openedRow()->id, 12) << "the earlier answer took the stage";
}

TEST_F(LiveHomeTest, AFoundVersionToastsOnceAndANewerOneAgain)
{
    const QString latest = QStringLiteral("GET /api/update/windows/beta/latest");
    const auto manifest = [](const char *version) {
        return FakeReply::json(200, QByteArray(R"({"version":")") + version + R"(","url":"/pkg/orvane.exe"})");
    };
    // The second check finds the same version again, so three checks have to give two notices.
    server.on(latest, QList<FakeReply>{manifest("1.2.0"), manifest("1.2.0"), manifest("1.3.0")});
    server.on(kLiveList, liveRows(""));
    QList<DskNotice> shown;
    // Set before the home is built, because the home is given its dependencies then.
    deps.notify = [&shown](DskNotice notice) { shown.append(notice); };
    auto skips = std::make_shared<IoUpdateSkipStore>(QStringLiteral("beta"), std::make_shared<MemorySecureStorage>());
    runTask(skips->hydrate());
    UpdateController updates(QStringLiteral("beta"), createUpdateClient(server.baseUrl(), time),
                             UpdateHostPlatform::Windows, skips, UpdateControllerPorts{nullptr, &time, {}});
    DskLiveHome &live = startHome();
    live.followUpdates(&updates);
    for (int check = 0; check < 3; ++check)
        runTask(updates.check());
    QStringList bodies;
    for (const DskNotice &notice : shown)
        bodies.append(notice.body);
    EXPECT_EQ(bodies, (QStringList{"发现新版本 1.2.0", "发现新版本 1.3.0"}));
    // The controller and the list of notices are locals and go before the fixture's home does, so
    // the home is stopped while they still exist.
    live.stop();
}

TEST(DskUpdateAnnouncer, EachVersionToastsOnce)
{
    const auto manifest = [](const char *version) {
        UpdateManifest m;
        m.version = QString::fromUtf8(version);
        return std::optional<UpdateManifest>(m);
    };
    DskUpdateAnnouncer announcer;
    // Neither a missing manifest nor a blank version gives a notice.
    EXPECT_EQ(announcer.take(std::nullopt, UpdateUrgency::None), std::nullopt);
    EXPECT_EQ(announcer.take(manifest("  "), UpdateUrgency::Optional), std::nullopt);
    EXPECT_EQ(announcer.take(manifest("1.2.0"), UpdateUrgency::Optional),
              (DskNotice{QStringLiteral("版本更新"), QStringLiteral("发现新版本 1.2.0"), DskNoticeLevel::normal}));
    // The version is trimmed before it is compared, so this is the one already announced, and the
    // higher urgency does not bring it back.
    EXPECT_EQ(announcer.take(manifest(" 1.2.0 "), UpdateUrgency::Required), std::nullopt);
    // A new version is announced again, and a required update raises the level from normal to
    // urgent.
    EXPECT_EQ(announcer.take(manifest("1.3.0"), UpdateUrgency::Required),
              (DskNotice{QStringLiteral("版本更新"), QStringLiteral("发现新版本 1.3.0"), DskNoticeLevel::urgent}));
}

} // namespace
} // namespace orvane::test
