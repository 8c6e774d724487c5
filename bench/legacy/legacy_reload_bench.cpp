#include "desktop/live/dsk_live_rows.h"
#include "im/read/conversation_rows.h"
#include "contacts/display_title.h"
#include "core/api/io_core_client.h"
#include "core/records/conversation_summary.h"
#include "core/records/team_directory_faces.h"
#include "core/records/friend_records.h"
#include "legacy/win_live_rows.h"
#include "legacy/win_thread_model.h"
#include "legacy/windows_desktop_shell.h"
#include "ui/theme/ovix_theme.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QListView>
#include <benchmark/benchmark.h>

namespace orvane {
namespace {

// The legacy list's merge: the desktop's rule over shared rows.
QList<ConversationSummary> legacyBenchMerge(const QList<ConversationSummary> &rows, const QList<FriendInfo> &friends)
{
    return conversationValues(dskMergeRows(shareConversationRows(rows), friends));
}


constexpr int kLegacyConversations = 1'000;
constexpr int kLegacyFriends = 2'000;
constexpr Instant kLegacyEpoch = 1'700'000'000'000'000;

void legacyBenchApp()
{
    static int argc = 1;
    static char name[] = "orvane_legacy_reload_bench";
    static char *argv[] = {name, nullptr};
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication app(argc, argv);
}

// The product server's rows: every tenth a team, a few stuck on top.
QList<ConversationSummary> legacyBenchConversations()
{
    QList<ConversationSummary> rows;
    rows.reserve(kLegacyConversations);
    for (int n = 0; n < kLegacyConversations; ++n) {
        ConversationSummary row;
        row.id = n + 1;
        if (n % 10 == 0) {
            row.peer.convType = QStringLiteral("team");
            row.peer.teamId = QStringLiteral("%1").arg(90'000 + n);
            row.peer.name = QStringLiteral("群 %1").arg(n);
        } else {
            row.peer.accid = QStringLiteral("ov%1").arg(100'000 + n);
            row.peer.nickname = QStringLiteral("好友 %1").arg(n);
            row.peer.avatarUrl = QStringLiteral("/media/avatar/%1.256.jpg").arg(n);
        }
        row.lastBody = QStringLiteral("最后一条消息 %1").arg(n);
        row.lastAt = kLegacyEpoch + qint64((n * 7919) % kLegacyConversations) * 60'000'000;
        row.unread = n % 7;
        row.stickTop = n % 97 == 0;
        row.muted = n % 13 == 0;
        row.nimConversationId = QStringLiteral("ov1|1|ov%1").arg(100'000 + n);
        rows.append(row);
    }
    return rows;
}

// A quarter of the friends already have a conversation; the others get rows of their own.
QList<FriendInfo> legacyBenchFriends()
{
    QList<FriendInfo> friends;
    friends.reserve(kLegacyFriends);
    for (int n = 0; n < kLegacyFriends; ++n) {
        FriendInfo person;
        person.accid = n % 4 == 1 && n < kLegacyConversations ? QStringLiteral("ov%1").arg(100'000 + n)
                                                               : QStringLiteral("fr%1").arg(200'000 + n);
        person.nickname = QStringLiteral("朋友 %1").arg(n);
        if (n % 3 == 0)
            person.remark = QStringLiteral("备注 %1").arg(n);
        person.avatarUrl = QStringLiteral("/media/avatar/f%1.256.jpg").arg(n);
        friends.append(person);
    }
    return friends;
}

// What the live home hands the rows: the local day of a fixed instant, its picture and title
// rules over a core client (no call is made), no official accounts.
WinViewContext legacyBenchContext()
{
    static const auto core = std::make_shared<IoCoreClient>(QStringLiteral("https://api.example.invalid"));
    WinViewContext context;
    context.now = kLegacyEpoch + qint64(kLegacyConversations) * 60'000'000;
    context.face = [](const std::optional<QString> &path) -> std::optional<QString> {
        const std::optional<QString> display = displayAvatarPath(path);
        if (!display)
            return std::nullopt;
        const QString absolute = core->absoluteUrl(*display);
        return absolute.isEmpty() ? std::nullopt : std::optional<QString>(absolute);
    };
    context.isOfficial = [](const QString &) { return false; };
    context.title = [](const PeerInfo &peer) { return displayTitleOf(peer); };
    return context;
}

// Counts every change signal a list view would act on.
struct ModelChangeCount
{
    explicit ModelChangeCount(QAbstractItemModel &model)
    {
        const auto bump = [this] { ++changes; };
        QObject::connect(&model, &QAbstractItemModel::dataChanged, bump);
        QObject::connect(&model, &QAbstractItemModel::rowsInserted, bump);
        QObject::connect(&model, &QAbstractItemModel::rowsRemoved, bump);
        QObject::connect(&model, &QAbstractItemModel::rowsMoved, bump);
        QObject::connect(&model, &QAbstractItemModel::layoutChanged, bump);
        QObject::connect(&model, &QAbstractItemModel::modelReset, bump);
    }
    int changes = 0;
};

// The shell in live mode, shown at the smallest window, with the rows of `rows`.
struct LegacyBenchShell
{
    LegacyBenchShell(const QList<ConversationSummary> &rows, const WinViewContext &context)
        : shell(false, slotsFor(rows, context), std::nullopt, ovixSnowTheme())
    {
        shell.resize(1024, 620);
        shell.show();
        QCoreApplication::processEvents();
    }

    static WinLiveSlots slotsFor(const QList<ConversationSummary> &rows, const WinViewContext &context)
    {
        WinLiveSlots slots;
        slots.views = winLiveViews(rows, context);
        slots.selectedKey = slots.views.value(3).key;
        slots.open = [](const QString &) {};
        return slots;
    }

    QAbstractItemModel &model() { return *shell.findChild<QListView *>(QStringLiteral("win-thread-list"))->model(); }

    WindowsDesktopShell shell;
};

// One 8 s reload on the UI thread, as the live home runs it: merge with the friends, the rows'
// views, and the shell's list update (filter, model change). Every other reload one conversation
// has a new message, as a live list usually has.
void BM_LegacyReload(benchmark::State &state)
{
    legacyBenchApp();
    const QList<ConversationSummary> base = legacyBenchConversations();
    QList<ConversationSummary> bumped = base;
    bumped[kLegacyConversations / 2].lastAt = kLegacyEpoch + qint64(kLegacyConversations) * 60'000'000;
    bumped[kLegacyConversations / 2].lastBody = QStringLiteral("新消息");
    const QList<FriendInfo> friends = legacyBenchFriends();
    const WinViewContext context = legacyBenchContext();
    LegacyBenchShell bench(legacyBenchMerge(base, friends), context);
    ModelChangeCount count(bench.model());
    bool flip = false;
    for (auto _ : state) {
        flip = !flip;
        const QList<ConversationSummary> rows = legacyBenchMerge(flip ? bumped : base, friends);
        bench.shell.setSlots(LegacyBenchShell::slotsFor(rows, context));
    }
    if (count.changes == 0)
        state.SkipWithError("a reload with a new message changed nothing");
    state.counters["rows"] = double(bench.model().rowCount());
    state.SetItemsProcessed(state.iterations() * (kLegacyConversations + kLegacyFriends));
}
BENCHMARK(BM_LegacyReload)->Unit(benchmark::kMillisecond);

// The same reload when nothing changed: it must leave the list view alone.
void BM_LegacyQuietReload(benchmark::State &state)
{
    legacyBenchApp();
    const QList<ConversationSummary> base = legacyBenchConversations();
    const QList<FriendInfo> friends = legacyBenchFriends();
    const WinViewContext context = legacyBenchContext();
    LegacyBenchShell bench(legacyBenchMerge(base, friends), context);
    ModelChangeCount count(bench.model());
    for (auto _ : state)
        bench.shell.setSlots(LegacyBenchShell::slotsFor(legacyBenchMerge(base, friends), context));
    if (count.changes != 0)
        state.SkipWithError("a reload that changed nothing signalled a model change");
    state.counters["model_changes"] = double(count.changes);
    state.counters["rows"] = double(bench.model().rowCount());
}
BENCHMARK(BM_LegacyQuietReload)->Unit(benchmark::kMillisecond);

// The parts of one reload apart: where the time goes.
void BM_LegacyReloadParts(benchmark::State &state)
{
    legacyBenchApp();
    const QList<ConversationSummary> base = legacyBenchConversations();
    const QList<FriendInfo> friends = legacyBenchFriends();
    const WinViewContext context = legacyBenchContext();
    const QList<ConversationSummary> merged = legacyBenchMerge(base, friends);
    const QList<WinThreadView> views = winLiveViews(merged, context);
    WinThreadModel model;
    model.setViews(views);
    for (auto _ : state) {
        switch (state.range(0)) {
        case 0: benchmark::DoNotOptimize(legacyBenchMerge(base, friends).constData()); break;
        case 1: benchmark::DoNotOptimize(winLiveViews(merged, context).constData()); break;
        default: model.setViews(views); break;
        }
    }
    state.SetLabel(state.range(0) == 0 ? "merge" : state.range(0) == 1 ? "views" : "model (unchanged)");
}
BENCHMARK(BM_LegacyReloadParts)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace orvane
