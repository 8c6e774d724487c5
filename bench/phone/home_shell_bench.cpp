// The signed-in phone home from nothing to the chats face painted: the conversation list alone,
// and the whole shell with its six faces built, both over 1,000 conversations from the product
// server on loopback. The difference is what the shell adds beyond the list's own load.
#include "chat/chat_alert_store.h"
#include "contacts/friend_consent_store.h"
#include "contacts/friend_consent_watch.h"
#include "contacts/friend_read_store.h"
#include "contacts/friends_badge.h"
#include "contacts/name_book_store.h"
#include "contacts/person_name_book.h"
#include "core/api/io_core_client.h"
#include "im/housekeeping/stale_purge_schedule.h"
#include "im/read/chat_read_provider.h"
#include "im/read/data_source_controller.h"
#include "im/stores/data_source_store.h"
#include "im/stores/stale_purge_store.h"
#include "im/stores/team_exit_store.h"
#include "im/stores/team_stale_store.h"
#include "im/teams/team_exit_log.h"
#include "im/teams/team_stale_controller.h"
#include "notices/sound_service.h"
#include "phone/inbox/inbox_page.h"
#include "phone/inbox/inbox_state.h"
#include "phone/shell/home_shell.h"
#include "platform/memory_secure_storage.h"
#include "teams/news/team_news_badge.h"
#include "ui/prefs/skin_controller.h"
#include "fake_server.h"
#include "manual_time.h"
#include "run_task.h"

#include <QApplication>
#include <QElapsedTimer>
#include <benchmark/benchmark.h>

namespace orvane {
namespace {

// Measures how long inbox widgets take to go from construction to a finished paint, in wall time
// handed to Google Benchmark by hand. Each benchmark makes one ShellBed, whose loopback server
// answers the conversation request with a generated JSON list, and reuses it for its iterations,
// while the page or shell is built anew in each. Two of them spin the event loop until the list is
// filled and then repaint inside the timed span; the third stops its clock before that wait. The
// widgets borrow raw pointers into the bed, so the bed has to outlive them.
constexpr int kConversations = 1'000;

void shellBenchApp()
{
    // QApplication keeps references to argc and argv, so these are static like the application
    // itself. The name is a writable array because argv takes char pointers. Later calls find the
    // application already built and change nothing.
    static int argc = 1;
    static char name[] = "orvane_home_shell_bench";
    static char *argv[] = {name, nullptr};
    // Has to run before the QApplication constructor, which picks the platform plugin. A value
    // already set in the environment wins.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication app(argc, argv);
}

QByteArray conversationList()
{
    QByteArray items;
    for (int n = 0; n < kConversations; ++n) {
        const QByteArray peer = "ov" + QByteArray::number(100'000 + n);
        // Hour and minute come from n: 75 gives 11:15 and 999 gives 16:39. The hour wraps after
        // ten, so n = 600 has the same 10:00 as n = 0, and times repeat while ids and accids stay
        // unique. Padding to two digits keeps the minutes well formed.
        const QByteArray at = QStringLiteral("2026-03-07T%1:%2:00Z")
                                  .arg(10 + n / 60 % 10, 2, 10, QLatin1Char('0'))
                                  .arg(n % 60, 2, 10, QLatin1Char('0'))
                                  .toUtf8();
        // The separator goes in front of every item but the first, so the array has no stray
        // comma.
        items += (items.isEmpty() ? "" : ",");
        // Unread counts cycle through 0 to 3, so a quarter of the rows have nothing unread.
        items += R"({"id":)" + QByteArray::number(n + 1) + R"(,"conv_type":"p2p","peer":{"accid":")" + peer
                 + R"(","nickname":"好友 )" + QByteArray::number(n) + R"("},"unread":)" + QByteArray::number(n % 4)
                 + R"(,"last":{"body":"消息 )" + QByteArray::number(n) + R"(","at":")" + at + R"("}})";
    }
    return R"({"items":[)" + items + "]}";
}

// Everything the list and the shell borrow, over one loopback server.
struct ShellBed
{
    ShellBed()
    {
        // The reply is registered before any page exists, so the first request already finds it.
        server.on(QStringLiteral("GET /api/v1/conversations"), test::FakeReply::ok(conversationList()));
        // Run to completion here, so that the source is already Core when the read provider below
        // receives the controller.
        test::runTask(sources.setRuntime(OvixDataSource::Core));
        ChatReadProviderOptions options;
        options.clock = &time;
        options.timers = &time;
        options.diagnose = [](const QString &) {};
        reads = std::make_unique<ChatReadProvider>(core, nullptr, &sources, options);
        args.client = core;
        args.account.token = QStringLiteral("tok");
        args.account.accid = QStringLiteral("ov1");
        args.onUnauthorized = []() -> QCoro::Task<void> { co_return; };
        args.reads = reads.get();
        // The account is bound before the controller is handed to the pages, under the same accid
        // they get in args.
        test::runTask(staleTeams.bindAccount(args.account.accid));
        args.staleTeams = &staleTeams;
        args.sounds = &sounds;
        services.monotonic = &time;
        services.timers = &time;
        services.exitLog = &exitLog;
        services.names = &names;
        services.purges = &purges;
        services.alerts = &alerts;
        FriendsBadgeDeps friendDeps;
        friendDeps.timers = &time;
        friendDeps.createReadStore = [this] { return createFriendReadStore(storage); };
        friends = std::make_unique<FriendsBadge>(std::move(friendDeps));
        FriendConsentWatchDeps watchDeps;
        watchDeps.timers = &time;
        watchDeps.createEndStore = [this] { return createFriendConsentEndStore(storage); };
        watch = std::make_unique<FriendConsentWatch>(std::move(watchDeps));
    }

    HomeShellArgs shellArgs()
    {
        // Built afresh for every shell because the constructor takes it by value, but the badges,
        // the watch and the services behind it are the bed's own and carry over between
        // iterations.
        HomeShellArgs shell;
        shell.inbox = args;
        shell.services = services;
        shell.teamExitStore = createTeamExitStore(storage);
        shell.motionPlays = [] { return false; };
        shell.friendsBadge = friends.get();
        shell.teamNewsBadge = &news;
        shell.consentWatch = watch.get();
        return shell;
    }

    // Declaration order matters from here on: core needs the server's address, sources the
    // storage, exitLog the time and news the exitLog. Destruction runs in reverse, so borrowers
    // such as friends, watch and reads go before what they point to.
    test::ManualTime time;
    test::FakeServer server;
    std::shared_ptr<CoreClient> core = std::make_shared<IoCoreClient>(server.baseUrl());
    std::shared_ptr<MemorySecureStorage> storage = std::make_shared<MemorySecureStorage>();
    DataSourceController sources{false, createDataSourceStore(storage)};
    std::unique_ptr<ChatReadProvider> reads;
    PersonNameBook names{[this] { return createNameBookStore(storage); }};
    TeamExitLog exitLog{time};
    StaleTeamPurgeSchedule purges{StaleTeamPurgeSettings{.clock = &time},
                                  [] { return std::make_shared<MemoryStaleTeamPurgeStore>(); }};
    ChatAlertStore alerts{storage};
    StaleTeamConversationController staleTeams{createStaleTeamConversationStore(storage)};
    SilentSoundService sounds;
    InboxPageArgs args;
    InboxServices services;
    std::unique_ptr<FriendsBadge> friends;
    std::unique_ptr<FriendConsentWatch> watch;
    TeamNewsBadge news{exitLog};
};

bool listPainted(InboxPage &list)
{
    // Checks the page's state, not its pixels: the body must be the list and hold exactly 1,000
    // rows. Callers that time the painting therefore repaint afterwards.
    return list.bodyKey() == QLatin1String("inboxPullRefresh") && list.state().rows().size() == kConversations;
}

void BM_ChatsListAlonePainted(benchmark::State &state)
{
    shellBenchApp();
    ShellBed bed;
    const OvixTheme theme = ovixThemeFor(SkinThemeMode::light, false, false);
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        auto page = std::make_unique<InboxPage>(std::make_unique<InboxPageState>(bed.args, bed.services), theme);
        page->resize(420, 808);
        page->show();
        if (!test::spinUntil([&] { return listPainted(*page); }))
            state.SkipWithError("the list did not load");
        // Paints at once instead of queuing an update, so the clock below includes drawing the
        // full list.
        page->repaint();
        // Nanoseconds to seconds, the unit SetIterationTime expects. The page is destroyed after
        // this, outside the figure.
        state.SetIterationTime(double(clock.nsecsElapsed()) / 1e9);
    }
}
// Manual time makes the reported figure the one set in the loop, leaving out the bed's setup and
// the teardown.
BENCHMARK(BM_ChatsListAlonePainted)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_ShellWithSixFacesPainted(benchmark::State &state)
{
    shellBenchApp();
    ShellBed bed;
    const OvixTheme theme = ovixThemeFor(SkinThemeMode::light, false, false);
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        auto shell = std::make_unique<HomeShell>(bed.shellArgs(), theme);
        shell->resize(420, 860);
        shell->show();
        if (!test::spinUntil([&] { return listPainted(*shell->inbox()); }))
            state.SkipWithError("the list did not load");
        shell->repaint();
        state.SetIterationTime(double(clock.nsecsElapsed()) / 1e9);
    }
}
BENCHMARK(BM_ShellWithSixFacesPainted)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

// The shell's own part: building the six faces and the bar, the list's load left out.
void BM_ShellBuildOnly(benchmark::State &state)
{
    shellBenchApp();
    ShellBed bed;
    const OvixTheme theme = ovixThemeFor(SkinThemeMode::light, false, false);
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        auto shell = std::make_unique<HomeShell>(bed.shellArgs(), theme);
        shell->resize(420, 860);
        shell->show();
        shell->repaint();
        // Recorded before the wait, so turning the event loop for the list is not counted.
        state.SetIterationTime(double(clock.nsecsElapsed()) / 1e9);
        // Gives the list's load time to finish before this shell is destroyed and the next one
        // starts on the same bed.
        test::spinUntil([&] { return listPainted(*shell->inbox()); });
    }
}
BENCHMARK(BM_ShellBuildOnly)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace
} // namespace orvane
