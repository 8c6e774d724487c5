/*
 * Times a conversation table merging a second list of 10,000 rows over a first. A row follows
 * entirely from its number and version, so two lists hold equal rows wherever both agree. Each
 * iteration fills a new table in the Cache role, then puts only the Sync offer and a read of the
 * row count on the clock. The two benchmarks differ just in that second list: the same rows again,
 * or one with changed, dropped and new rows.
 */
#include "contacts/person_name_book.h"
#include "im/table/local_conversation_table.h"

#include <benchmark/benchmark.h>

namespace orvane {
namespace {

constexpr int kTableRows = 10'000;
constexpr Instant kBenchStart = 1'700'000'000'000'000;

ConversationSummary benchRow(int n, int version)
{
    ConversationSummary row;
    const bool team = n % 5 == 0;
    row.id = 1'000 + n;
    row.peer.convType = team ? QStringLiteral("team") : QStringLiteral("p2p");
    if (team) {
        row.peer.teamId = QString::number(30'000'000 + n);
        row.peer.name = QStringLiteral("team %1").arg(n);
        row.peer.memberCount = 12;
        row.nimConversationId = QStringLiteral("ov1|2|%1").arg(30'000'000 + n);
    } else {
        row.peer.accid = QStringLiteral("Ov%1").arg(n);
        row.peer.nickname = QStringLiteral("person %1").arg(n);
        row.nimConversationId = QStringLiteral("ov1|1|ov%1").arg(n);
    }
    row.peer.avatarUrl = QStringLiteral("https://cdn.example/a/%1.png").arg(n);
    // A version adds as much time as 60 rows: row 100 at version 1 is newer than row 159 at
    // version 0, so a changed row also has to move.
    row.lastAt = kBenchStart + qint64(n) * 1'000'000 + qint64(version) * 60'000'000;
    // The factor of 10 leaves room for the version: row 7 at version 1 ends in 71, below row 8's
    // 80.
    row.lastServerMsgId = QString::number(9'007'199'254'000'000LL + n * 10 + version);
    row.lastBody = QStringLiteral("message %1.%2").arg(n).arg(version);
    row.senderNickname = QStringLiteral("person %1").arg(n);
    row.unread = version == 0 ? 0 : n % 4;
    row.stickTop = n % 997 == 0;
    return row;
}

// The first shot: 10,000 rows.
QList<ConversationSummary> benchFirstShot()
{
    QList<ConversationSummary> rows;
    rows.reserve(kTableRows);
    for (int n = 0; n < kTableRows; ++n)
        rows.append(benchRow(n, 0));
    return rows;
}

// The next shot: every tenth conversation has a newer message, 100 left, 100 new ones came.
QList<ConversationSummary> benchNextShot()
{
    QList<ConversationSummary> rows;
    rows.reserve(kTableRows);
    // Rows 0 to 99 drop out and 10,000 to 10,099 come in, with 990 of the shared rows at version
    // 1.
    for (int n = 100; n < kTableRows + 100; ++n)
        rows.append(benchRow(n, n % 10 == 0 ? 1 : 0));
    return rows;
}

ConversationIngestFlags benchFlags(UnreadHoldMap &holds)
{
    for (int n = 0; n < 50; ++n)
        rememberUnreadClear(holds, 1'000 + n * 37, kBenchStart, std::nullopt, std::nullopt);
    ConversationIngestFlags flags;
    // Only the address is kept, so the map must outlive the flags.
    flags.unreadHolds = &holds;
    flags.stickTopsRestored = true;
    flags.stickTopOverrides.insert(1'500, true);
    flags.muteOverrides.insert(1'700, true);
    return flags;
}

void mergeShot(benchmark::State &state, const QList<ConversationSummary> &next)
{
    PersonNameBook book;
    const QList<ConversationSummary> first = benchFirstShot();
    qint64 changes = 0;
    // The merge alters the table, so a reused one would already hold the second list.
    for (auto _ : state) {
        state.PauseTiming();
        UnreadHoldMap holds;
        const ConversationIngestFlags flags = benchFlags(holds);
        auto table = std::make_unique<LocalConversationTable>(book);
        table->offer(flags, first, ConversationTableRole::Cache, 1);
        // Connected after the first offer, so signals raised during the fill are not counted.
        QObject::connect(table.get(), &LocalConversationTable::updates, [&changes](const ConversationTableDiff &diff) {
            changes += diff.added + diff.updated + diff.removed;
        });
        state.ResumeTiming();

        table->offer(flags, next, ConversationTableRole::Sync, 2);
        benchmark::DoNotOptimize(table->rows().size());

        state.PauseTiming();
        table.reset();
        state.ResumeTiming();
    }
    state.counters["changes"] = benchmark::Counter(double(changes) / double(state.iterations()));
}

// A sync shot of the rows the table already shows.
void BM_TableMergeSameShot(benchmark::State &state) { mergeShot(state, benchFirstShot()); }
BENCHMARK(BM_TableMergeSameShot)->Unit(benchmark::kMillisecond);

// A sync shot with newer messages, new and gone conversations.
void BM_TableMergeChangedShot(benchmark::State &state) { mergeShot(state, benchNextShot()); }
BENCHMARK(BM_TableMergeChangedShot)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace orvane
