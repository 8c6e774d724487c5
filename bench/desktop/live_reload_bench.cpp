#include "core/records/conversation_summary.h"
#include "core/records/friend_records.h"
#include "desktop/live/dsk_live_home.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>
#include <malloc.h>

namespace orvane {
namespace {

constexpr int kLiveConversations = 1'000;
constexpr int kLiveFriends = 2'000;
constexpr Instant kLiveEpoch = 1'700'000'000'000'000;

void liveBenchApp()
{
    static int argc = 1;
    static char name[] = "orvane_live_reload_bench";
    static char *argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
}

// The product server's rows: every tenth a team, a few stuck on top.
QList<ConversationSummary> liveBenchConversations()
{
    QList<ConversationSummary> rows;
    rows.reserve(kLiveConversations);
    for (int n = 0; n < kLiveConversations; ++n) {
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
        row.lastAt = kLiveEpoch + qint64((n * 7919) % kLiveConversations) * 60'000'000;
        row.unread = n % 7;
        row.stickTop = n % 97 == 0;
        row.nimConversationId = QStringLiteral("ov1|1|ov%1").arg(100'000 + n);
        rows.append(row);
    }
    return rows;
}

// A quarter of the friends already have a conversation; the others become placeholders.
QList<FriendInfo> liveBenchFriends()
{
    QList<FriendInfo> friends;
    friends.reserve(kLiveFriends);
    for (int n = 0; n < kLiveFriends; ++n) {
        FriendInfo person;
        person.accid = n % 4 == 1 && n < kLiveConversations ? QStringLiteral("ov%1").arg(100'000 + n)
                                                             : QStringLiteral("fr%1").arg(200'000 + n);
        person.nickname = QStringLiteral("朋友 %1").arg(n);
        if (n % 3 == 0)
            person.remark = QStringLiteral("备注 %1").arg(n);
        person.avatarUrl = QStringLiteral("https://cdn.example.invalid/a/%1.256.jpg").arg(n);
        friends.append(person);
    }
    return friends;
}

// One 8 s reload: merge, collapse, sort, project and the model's change signals. Every
// other reload one conversation has a new message, as a live list usually has.
void BM_LiveReload(benchmark::State &state)
{
    liveBenchApp();
    const QList<ConversationSummary> base = liveBenchConversations();
    QList<ConversationSummary> bumped = base;
    bumped[kLiveConversations / 2].lastAt = kLiveEpoch + qint64(kLiveConversations) * 60'000'000;
    bumped[kLiveConversations / 2].lastBody = QStringLiteral("新消息");
    const QList<FriendInfo> friends = liveBenchFriends();
    DskLiveHome home(LiveHomeArgs{});
    home.installLoad(base, friends);
    bool flip = false;
    for (auto _ : state) {
        flip = !flip;
        home.installLoad(flip ? bumped : base, friends);
        benchmark::DoNotOptimize(home.rows().constData());
    }
    if (home.model()->rowCount() != home.rows().size())
        state.SkipWithError("the model does not show every row");
    state.counters["rows"] = double(home.rows().size());
    state.SetItemsProcessed(state.iterations() * (kLiveConversations + kLiveFriends));
}
BENCHMARK(BM_LiveReload)->Unit(benchmark::kMillisecond);

// The heap the live home holds with 1,000 conversations loaded (no friends): the read list
// is made inside the measure and dropped after the load, as a real load drops it.
void BM_LiveHomeMemory(benchmark::State &state)
{
    liveBenchApp();
    double held = 0;
    for (auto _ : state) {
        const size_t before = mallinfo2().uordblks;
        auto home = std::make_unique<DskLiveHome>(LiveHomeArgs{});
        home->installLoad(liveBenchConversations(), {});
        held = double(mallinfo2().uordblks - before);
        benchmark::DoNotOptimize(home.get());
    }
    state.counters["heap_bytes"] = held;
    state.counters["bytes_per_row"] = held / kLiveConversations;
}
BENCHMARK(BM_LiveHomeMemory)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
} // namespace orvane
