// The phone conversation list over a 10,000-row table: a sync shot that changes one row (the
// table's merge and diff, the list model's change and the repaint of the visible rows), and a
// shot that changes nothing (no model signal may follow).
#include "contacts/person_name_book.h"
#include "im/read/conversation_rows.h"
#include "im/table/local_conversation_table.h"
#include "phone/inbox/conversation_tile.h"
#include "phone/inbox/inbox_model.h"
#include "ui/theme/ovix_theme.h"

#include <QApplication>
#include <QListView>
#include <benchmark/benchmark.h>

namespace orvane {
namespace {

constexpr int kRows = 10'000;

void inboxBenchApp()
{
    static int argc = 1;
    static char name[] = "orvane_inbox_reload_bench";
    static char *argv[] = {name, nullptr};
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication app(argc, argv);
}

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

// The list as the page holds it: table, model and a painted view.
struct BenchList
{
    BenchList() : table(PersonNameBook::instance())
    {
        view.setModel(&model);
        view.setItemDelegate(new ConversationTileDelegate(ovixSnowTheme(), true, &view));
        view.setUniformItemSizes(true);
        view.resize(420, 760);
        view.show();
        QObject::connect(&table, &LocalConversationTable::updates, &view, [this](const ConversationTableDiff &diff) {
            // As the page paints: a shot that added, updated, removed and moved nothing is quiet.
            if (!diff.changed || (diff.added == 0 && diff.updated == 0 && diff.removed == 0 && !diff.reordered))
                return;
            model.setRows(sortConversationRows(diff.rows()));
            view.viewport()->repaint();
        });
        shot = benchShot();
        table.offer(flags, shot, ConversationTableRole::Sync, ++seq);
    }

    LocalConversationTable table;
    InboxListModel model;
    QListView view;
    ConversationIngestFlags flags;
    QList<ConversationSummary> shot;
    qint64 seq = 0;
};

void BM_InboxOneRowChanged(benchmark::State &state)
{
    inboxBenchApp();
    BenchList list;
    int round = 0;
    for (auto _ : state) {
        // A new message in a row on screen: its unread and preview move on.
        ConversationSummary &row = list.shot[3];
        row.unread = ++round;
        row.lastBody = QStringLiteral("新消息 %1").arg(round);
        list.table.offer(list.flags, list.shot, ConversationTableRole::Sync, ++list.seq);
    }
}
BENCHMARK(BM_InboxOneRowChanged)->Unit(benchmark::kMillisecond);

void BM_InboxNothingChanged(benchmark::State &state)
{
    inboxBenchApp();
    BenchList list;
    int signalled = 0;
    const auto count = [&signalled] { ++signalled; };
    QObject::connect(&list.model, &QAbstractItemModel::dataChanged, &list.view, count);
    QObject::connect(&list.model, &QAbstractItemModel::rowsMoved, &list.view, count);
    QObject::connect(&list.model, &QAbstractItemModel::rowsInserted, &list.view, count);
    QObject::connect(&list.model, &QAbstractItemModel::rowsRemoved, &list.view, count);
    QObject::connect(&list.model, &QAbstractItemModel::modelReset, &list.view, count);
    // Two lists of the same rows read apart (as two reads parse them): each shot is compared
    // row by row, never recognised as the very list offered before.
    const QList<ConversationSummary> again = benchShot();
    int round = 0;
    for (auto _ : state)
        list.table.offer(list.flags, ++round % 2 ? again : list.shot, ConversationTableRole::Sync, ++list.seq);
    state.counters["model_signals"] = double(signalled);
}
BENCHMARK(BM_InboxNothingChanged)->Unit(benchmark::kMillisecond);

// The list's own share of a one-row change, without the table's merge: the model's change and
// the repaint of the rows on screen.
void BM_InboxModelAndRepaintOneRow(benchmark::State &state)
{
    inboxBenchApp();
    BenchList list;
    ConversationRows rows = list.model.rows();
    int round = 0;
    for (auto _ : state) {
        ConversationSummary changed = *rows.at(3);
        changed.unread = ++round;
        rows[3] = shareConversationRow(changed);
        list.model.setRows(sortConversationRows(rows));
        list.view.viewport()->repaint();
    }
}
BENCHMARK(BM_InboxModelAndRepaintOneRow)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace orvane
