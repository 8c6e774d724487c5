/*
 * Times the work behind the conversation list and the message history, with all data in memory.
 * The list part makes 10,000 rows for each of two sources, fills in peer names from the product
 * server's rows and sorts the result, over shared rows and over plain values, and also measures
 * the merge and the sort alone. The history part puts a port holding 100,000 messages behind a
 * ChatReadProvider and pages from the newest message to the oldest, each page's oldest time being
 * the bound for the next. Reads are coroutines, so a helper starts each one and runs Qt events
 * until its page has arrived.
 */
#include "core/records/conversation_summary.h"
#include "core/transport/errors.h"
#include "im/read/chat_read_provider.h"
#include "im/read/conversation_rows.h"
#include "im/read/nim_conversation_mapping.h"
#include "im/read/nim_read_port.h"
#include "im/read/read_model_peer_names.h"

#include <QCoreApplication>
#include <algorithm>
#include <benchmark/benchmark.h>

namespace orvane {
namespace {

constexpr int kBenchRows = 10'000;
constexpr int kBenchHistory = 100'000;
constexpr int kBenchPage = 100;
// Instants count microseconds, so steps of 1'000'000 below are seconds and steps of 1'000 are
// milliseconds.
constexpr Instant kBenchEpoch = 1'700'000'000'000'000;

// The provider's timers are Qt timers: they need an application object.
void readModelBenchApp()
{
    // QCoreApplication keeps referring to argc and argv, so they are static like the application
    // itself; calling this again does nothing.
    static int argc = 1;
    static char name[] = "orvane_read_model_bench";
    static char *argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
}

// The IM SDK's rows: every other peer without a usable name (blank, or only its id).
QList<ConversationSummary> readModelBenchImRows()
{
    QList<ConversationSummary> rows;
    rows.reserve(kBenchRows);
    for (int n = 0; n < kBenchRows; ++n) {
        ConversationSummary row;
        const QString accid = QStringLiteral("ov%1").arg(100'000 + n);
        // Negative here and positive in the product server's rows, so the two rows of one peer
        // share no id and have only the accid in common.
        row.id = -(n + 1);
        row.peer.accid = accid;
        // Of every four rows, n = 1 has its own id as the name, n = 3 gets no name, and n = 0 and
        // 2 get a real one. That leaves 5,000 of the 10,000 to be named from the other source.
        if (n % 4 == 1)
            row.peer.nickname = accid;
        else if (n % 2 == 0)
            row.peer.nickname = QStringLiteral("好友 %1").arg(n);
        row.nimConversationId = QStringLiteral("ov1|1|") + accid;
        // 7919 shares no factor with 10,000, so every row gets a different time in a scattered
        // order: n = 0, 1, 2 land on seconds 0, 7919 and 5838. The largest product is about 79
        // million, which fits an int.
        row.lastAt = kBenchEpoch + qint64((n * 7919) % kBenchRows) * 1'000'000;
        row.stickTop = n % 100 == 0;
        row.lastBody = QStringLiteral("最后一条 %1").arg(n);
        rows.append(row);
    }
    return rows;
}

// The product server's rows for the same peers, in its own order, every one named.
QList<ConversationSummary> readModelBenchCoreRows()
{
    QList<ConversationSummary> rows;
    rows.reserve(kBenchRows);
    // Counts down, so a row's position says nothing about its partner in the IM list; a merge has
    // to look peers up.
    for (int n = kBenchRows - 1; n >= 0; --n) {
        ConversationSummary row;
        row.id = n + 1;
        // Upper case here and lower case in the IM rows, so a lookup finds the peer only if it
        // ignores case.
        row.peer.accid = QStringLiteral("OV%1").arg(100'000 + n);
        row.peer.nickname = QStringLiteral("服务器名 %1").arg(n);
        rows.append(row);
    }
    return rows;
}

// Rows are shared once as they are read; the merge renames by replacing single rows and the
// sort moves pointers.
void BM_ConversationListMergeAndSort(benchmark::State &state)
{
    // Sharing copies the records into place once, before the loop, so the timing holds only the
    // merge and the sort.
    const ConversationRows imRows = shareConversationRows(readModelBenchImRows());
    const ConversationRows coreRows = shareConversationRows(readModelBenchCoreRows());
    for (auto _ : state) {
        const ConversationRows merged = fillPeerNamesFromCoreRows(coreRows, imRows);
        const ConversationRows sorted = sortConversationRows(merged);
        benchmark::DoNotOptimize(sorted.constData());
    }
    // Counts the IM rows only, although each merge also goes through as many rows of the product
    // server.
    state.SetItemsProcessed(state.iterations() * kBenchRows);
}
BENCHMARK(BM_ConversationListMergeAndSort)->Unit(benchmark::kMillisecond);

// The same over plain value lists, which copy whole records.
void BM_ConversationListMergeAndSortValues(benchmark::State &state)
{
    const QList<ConversationSummary> imRows = readModelBenchImRows();
    const QList<ConversationSummary> coreRows = readModelBenchCoreRows();
    for (auto _ : state) {
        const QList<ConversationSummary> merged = fillPeerNamesFromCore(coreRows, imRows);
        const QList<ConversationSummary> sorted = sortConversations(merged);
        benchmark::DoNotOptimize(sorted.constData());
    }
    state.SetItemsProcessed(state.iterations() * kBenchRows);
}
BENCHMARK(BM_ConversationListMergeAndSortValues)->Unit(benchmark::kMillisecond);

// The two halves of the above on their own.
void BM_ConversationListMergeOnly(benchmark::State &state)
{
    const QList<ConversationSummary> imRows = readModelBenchImRows();
    const QList<ConversationSummary> coreRows = readModelBenchCoreRows();
    for (auto _ : state)
        benchmark::DoNotOptimize(fillPeerNamesFromCore(coreRows, imRows).constData());
    state.SetItemsProcessed(state.iterations() * kBenchRows);
}
BENCHMARK(BM_ConversationListMergeOnly)->Unit(benchmark::kMillisecond);

void BM_ConversationListSortOnly(benchmark::State &state)
{
    // Merged once, outside the timing. The list is const, so every iteration sorts from the same
    // unsorted order and never one that is already sorted.
    const QList<ConversationSummary> merged = fillPeerNamesFromCore(readModelBenchCoreRows(), readModelBenchImRows());
    for (auto _ : state)
        benchmark::DoNotOptimize(sortConversations(merged).constData());
    state.SetItemsProcessed(state.iterations() * kBenchRows);
}
BENCHMARK(BM_ConversationListSortOnly)->Unit(benchmark::kMillisecond);

// A local database holding one conversation of 100,000 messages, a millisecond apart.
class ReadModelBenchPort final : public NimReadPort
{
public:
    ReadModelBenchPort()
    {
        // Filled in rising sentAt order, which the binary search in listMessages depends on.
        messages_.reserve(kBenchHistory);
        for (int n = 0; n < kBenchHistory; ++n) {
            ChatMessage m;
            m.id = 1'000'000 + n;
            m.senderAccid = n % 2 ? QStringLiteral("ov1") : QStringLiteral("ov2");
            m.receiverAccid = n % 2 ? QStringLiteral("ov2") : QStringLiteral("ov1");
            m.clientMsgId = QStringLiteral("c-%1").arg(n);
            m.serverMsgId = QString::number(9'000'000'000LL + n);
            m.body = QStringLiteral("message %1").arg(n);
            m.sentAt = kBenchEpoch + qint64(n) * 1000;
            messages_.append(m);
        }
    }

    // Of the overrides, only listMessages uses the stored messages; the others complete at once
    // with an empty, zero or not-existing answer, or with nothing.
    QCoro::Task<QList<ConversationSummary>> listConversations(bool, QString) override { co_return {}; }
    QCoro::Task<MessagesPage> listMessages(std::optional<Instant> before, ConversationSummary, int limit, bool,
                                           ChatHistory) override
    {
        // Finds the first message that is not earlier than the bound, so the bound itself is left
        // out and pages do not overlap. Without a bound the page ends at the newest message. With
        // limit 100 the first page is 99,900 to 99,999; passing the time of message 99,900 then
        // gives 99,800 to 99,899.
        const auto end = before ? std::lower_bound(messages_.cbegin(), messages_.cend(), *before,
                                                   [](const ChatMessage &m, Instant at) { return m.sentAt < at; })
                                : messages_.cend();
        const qsizetype upper = end - messages_.cbegin();
        // Stops at zero when fewer messages than the limit remain: with 30 left and a limit of
        // 100, the page is those 30 and has no more before it.
        const qsizetype from = std::max<qsizetype>(0, upper - limit);
        co_return MessagesPage{from > 0, messages_.mid(from, upper - from)};
    }
    QCoro::Task<int> unreadTotal(bool) override { co_return 0; }
    QCoro::Task<void> markConversationRead(QString, bool) override { co_return; }
    QCoro::Task<void> setConversationMuted(bool, int, QString, bool) override { co_return; }
    QCoro::Task<void> stickTopConversation(QString, bool, bool) override { co_return; }
    QCoro::Task<void> deleteConversation(QString, bool) override { co_return; }
    QCoro::Task<NimCloudConversationLook> lookupCloudConversation(QString) override
    {
        co_return NimCloudConversationLook::notExisting();
    }

private:
    QList<ChatMessage> messages_;
};

// Takes the task by value, so it lives in this coroutine's own frame for as long as the read runs.
// The target of out must stay alive until it is written.
QCoro::Task<void> readModelBenchCollect(QCoro::Task<MessagesPage> task, std::optional<MessagesPage> *out)
{
    *out = co_await std::move(task);
}

MessagesPage readModelBenchPage(ChatReadProvider &provider, const ConversationSummary &row, MessagePageQuery query)
{
    std::optional<MessagesPage> page;
    // The returned task is dropped on purpose: a QCoro task starts when called and runs on without
    // its handle. The loop below keeps this function, and with it page, alive until the result is
    // written, and runs the events the provider's timers need.
    readModelBenchCollect(provider.listMessages(QStringLiteral("tok"), row, std::move(query)), &page);
    while (!page)
        QCoreApplication::processEvents();
    return std::move(*page);
}

void BM_HistoryPagedThroughTheProvider(benchmark::State &state)
{
    readModelBenchApp();
    auto port = std::make_shared<ReadModelBenchPort>();
    // With null as the first argument, the messages can come only from the bench port.
    ChatReadProvider provider(nullptr, port);
    ConversationSummary row;
    row.id = -5;
    row.peer.accid = QStringLiteral("ov2");
    row.nimConversationId = QStringLiteral("ov1|1|ov2");
    qint64 pages = 0;
    for (auto _ : state) {
        MessagePageQuery query;
        query.limit = kBenchPage;
        MessagesPage page = readModelBenchPage(provider, row, query);
        qint64 read = page.items.size();
        ++pages;
        while (page.hasMore) {
            // Pages are oldest first, so the first item carries the bound for the next older page.
            // The limit in query stays as set.
            query.before = page.items.first().sentAt;
            page = readModelBenchPage(provider, row, query);
            read += page.items.size();
            ++pages;
        }
        // A message skipped or read twice between pages would change the total. At 100 a page the
        // whole history takes 1,000 reads.
        if (read != kBenchHistory)
            state.SkipWithError("the history was not read whole");
    }
    // pages adds up over all iterations; kAvgIterations divides it, so the counter shows pages for
    // one full read of the history.
    state.counters["pages"] = benchmark::Counter(double(pages), benchmark::Counter::kAvgIterations);
    state.SetItemsProcessed(state.iterations() * kBenchHistory);
}
BENCHMARK(BM_HistoryPagedThroughTheProvider)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace orvane
