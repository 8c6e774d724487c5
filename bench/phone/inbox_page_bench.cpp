// The phone conversation list as the shell runs it: the real page and its state over a read
// model that reads the product server (a loopback server answering 10,000 rows). Measured on
// the UI thread: a sync shot that changes one row (the table's merge and diff, the state's
// paint decision, the page's model change and the repaint of the rows on screen), and a shot
// that changes nothing (no model signal may follow).
#include "chat/chat_alert_store.h"
#include "contacts/name_book_store.h"
#include "contacts/person_name_book.h"
#include "core/api/io_core_client.h"
#include "im/housekeeping/stale_purge_schedule.h"
#include "im/read/chat_read_provider.h"
#include "im/read/data_source_controller.h"
#include "im/stores/data_source_store.h"
#include "im/stores/stale_purge_store.h"
#include "im/stores/team_stale_store.h"
#include "im/teams/team_exit_log.h"
#include "im/teams/team_stale_controller.h"
#include "notices/sound_service.h"
#include "phone/inbox/inbox_model.h"
#include "phone/inbox/inbox_page.h"
#include "phone/inbox/inbox_state.h"
#include "platform/memory_secure_storage.h"
#include "ui/theme/ovix_theme.h"
#include "fake_server.h"
#include "manual_time.h"
#include "run_task.h"

#include <QApplication>
#include <QListView>
#include <benchmark/benchmark.h>

namespace orvane {
namespace {

using test::FakeReply;
using test::FakeServer;
using test::ManualTime;

constexpr int kRows = 10'000;

void pageBenchApp()
{
    static int argc = 1;
    static char name[] = "orvane_inbox_page_bench";
    static char *argv[] = {name, nullptr};
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication app(argc, argv);
}

class QuietSounds final : public SoundServicePort
{
public:
    using SoundServicePort::playFriendRequest;
    bool playMessage(bool, bool, ChatAlertPrefs) override { return false; }
    bool playFriendRequest(bool, ChatAlertPrefs) override { return false; }
};

QList<ConversationSummary> benchShot()
{
    QList<ConversationSummary> rows;
    rows.reserve(kRows);
    for (int i = 0; i < kRows; ++i) {
        ConversationSummary row;
        row.id = i + 1;
        row.peer.accid = QStringLiteral("user%1").arg(i);
        row.peer.nickname = QStringLiteral("用户 %1").arg(i);
        row.lastBody = QStringLiteral("消息 %1").arg(i);
        row.lastAt = 1'700'000'000'000'000 - qint64(i) * 1'000'000;
        row.nimConversationId = QStringLiteral("me|1|user%1").arg(i);
        rows.append(row);
    }
    return rows;
}

// The page started as the shell starts it, its first reload answered with an empty list; the
// rows then arrive as sync shots of the table, as the IM side delivers them.
struct BenchPage
{
    BenchPage()
    {
        server.on(QStringLiteral("GET /api/v1/conversations"), FakeReply::ok(R"({"items":[]})"));
        test::runTask(sources.setRuntime(OvixDataSource::Core));
        ChatReadProviderOptions options;
        options.clock = &time;
        options.timers = &time;
        options.diagnose = [](const QString &) {};
        reads = std::make_unique<ChatReadProvider>(core, nullptr, &sources, options);
        test::runTask(staleTeams.bindAccount(QStringLiteral("ov1")));

        InboxPageArgs args;
        args.client = core;
        args.account.token = QStringLiteral("tok");
        args.account.accid = QStringLiteral("ov1");
        args.onUnauthorized = []() -> QCoro::Task<void> { co_return; };
        args.reads = reads.get();
        args.staleTeams = &staleTeams;
        args.sounds = &sounds;
        InboxServices services;
        services.monotonic = &time;
        services.timers = &time;
        services.exitLog = &exitLog;
        services.names = &names;
        services.purges = &purges;
        services.alerts = &alerts;
        services.cloudDeletes = [] { return std::shared_ptr<ConvCloudDeleteQueue>(); };
        page = std::make_unique<InboxPage>(std::make_unique<InboxPageState>(args, services), ovixSnowTheme());
        page->resize(420, 760);
        page->show();
        test::spinUntil([this] { return !page->state().reloading() && page->state().reloadsStarted() > 0; });
        shot = benchShot();
        offer(shot);
        if (!test::spinUntil([this] { return page->model().rowCount() == kRows; }))
            qFatal("the page never showed the %d rows", kRows);
    }
    ~BenchPage()
    {
        page.reset();
        server.answerHeld(FakeReply::json(500, "{}"));
    }

    void offer(const QList<ConversationSummary> &rows)
    {
        page->state().table().offer({}, rows, ConversationTableRole::Sync, ++seq);
        page->list()->viewport()->repaint();
    }

    ManualTime time;
    FakeServer server;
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
    QuietSounds sounds;
    std::unique_ptr<InboxPage> page;
    QList<ConversationSummary> shot;
    // Above any sequence the page's own reloads take, so every shot here is the latest.
    qint64 seq = qint64(1) << 40;
};

void BM_InboxPageOneRowChanged(benchmark::State &state)
{
    pageBenchApp();
    BenchPage bench;
    int round = 0;
    for (auto _ : state) {
        // A new message in a row on screen: its unread and preview move on.
        ConversationSummary &row = bench.shot[3];
        row.unread = ++round;
        row.lastBody = QStringLiteral("新消息 %1").arg(round);
        bench.offer(bench.shot);
    }
    state.counters["rows_shown"] = double(bench.page->model().rowCount());
}
BENCHMARK(BM_InboxPageOneRowChanged)->Unit(benchmark::kMillisecond);

void BM_InboxPageNothingChanged(benchmark::State &state)
{
    pageBenchApp();
    BenchPage bench;
    int signalled = 0;
    InboxListModel &model = bench.page->model();
    const auto count = [&signalled] { ++signalled; };
    QObject::connect(&model, &QAbstractItemModel::dataChanged, bench.page.get(), count);
    QObject::connect(&model, &QAbstractItemModel::rowsMoved, bench.page.get(), count);
    QObject::connect(&model, &QAbstractItemModel::rowsInserted, bench.page.get(), count);
    QObject::connect(&model, &QAbstractItemModel::rowsRemoved, bench.page.get(), count);
    QObject::connect(&model, &QAbstractItemModel::modelReset, bench.page.get(), count);
    // The same rows read apart, as two reads parse them.
    const QList<ConversationSummary> again = benchShot();
    int round = 0;
    for (auto _ : state)
        bench.page->state().table().offer({}, ++round % 2 ? again : bench.shot, ConversationTableRole::Sync,
                                          ++bench.seq);
    state.counters["model_signals"] = double(signalled);
}
BENCHMARK(BM_InboxPageNothingChanged)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace orvane
