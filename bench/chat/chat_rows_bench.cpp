/*
 * Times chat row layout and painting over a made-up history, without a server or media loading.
 * Two benchmarks ask the delegate for layouts directly, once with an empty cache and once with a
 * filled one; the other two put model, delegate and list view together to paint a scrolled frame
 * or to size a whole history. Each calls rowsBenchApp() before it creates a delegate or view, and
 * builds its history outside the timed loop. They share only the application object, so their
 * order does not matter.
 */
#include "ui/theme/ovix_theme.h"
#include "chat/rows/chat_row_delegate.h"
#include "chat/rows/chat_row_model.h"

#include <QApplication>
#include <QImage>
#include <QListView>
#include <QPainter>
#include <QScrollBar>
#include <benchmark/benchmark.h>
#include <memory>

namespace orvane {
namespace {

// The statics are set up on the first call, and later calls reuse them. The platform is chosen
// before the QApplication is constructed, because Qt reads it there; a value already in the
// environment wins.
void rowsBenchApp()
{
    // QApplication keeps references to argc and argv, so they must live as long as it does.
    static int argc = 1;
    static char name[] = "orvane_chat_rows_bench";
    static char *argv[] = {name, nullptr};
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication app(argc, argv);
}

// Mixed Chinese text of varied length, some quotes, failures and media, as a chat has.
QList<SharedChatRow> rowsBenchHistory(int count)
{
    static const QStringList phrases = {
        QStringLiteral("好的，收到。"),
        QStringLiteral("今天下午三点的评审会改到四点，记得带上样机和上周的测试报告。"),
        QStringLiteral("这个问题我看了一下，应该是缓存没有及时失效导致的，明天上午我提交一个修复。"),
        QStringLiteral("哈哈哈哈"),
        QStringLiteral("Build 2024.3 已经发布到测试环境，大家可以开始验证了 https://example.invalid/build"),
        QStringLiteral("晚上一起吃饭吗？楼下新开了一家川菜馆，听说水煮鱼很不错。"),
    };
    // The six-step cycle also fixes the sides: images fall on i % 6 == 3, which are the user's own
    // rows, and files on i % 6 == 5, which are the peer's.
    static const QStringList kinds = {QStringLiteral("text"), QStringLiteral("text"), QStringLiteral("text"),
                                      QStringLiteral("image"), QStringLiteral("text"), QStringLiteral("file")};
    QList<SharedChatRow> rows;
    rows.reserve(count);
    for (int i = 0; i < count; ++i) {
        ChatMessage m;
        m.id = i + 1;
        m.clientMsgId = QStringLiteral("c%1").arg(i);
        m.senderAccid = i % 3 == 0 ? QStringLiteral("ov1") : QStringLiteral("ov2");
        m.kind = kinds[i % kinds.size()];
        // With six phrases, (i * 7) % 6 equals i % 6: row 8 gets phrase 2, repeated 1 + 8 % 3 = 3
        // times.
        m.body = m.kind == QLatin1String("text") ? phrases[(i * 7) % phrases.size()].repeated(1 + i % 3)
                                                 : QStringLiteral("[文件] 季度报告.pdf");
        m.status = i % 50 == 0 ? QStringLiteral("failed") : QStringLiteral("sent");
        if (i % 20 == 5)
            m.quote = ChatQuote{std::nullopt, QStringLiteral("c%1").arg(i - 1), QStringLiteral("ov2"),
                                QStringLiteral("小二"), QStringLiteral("text"), phrases[i % phrases.size()]};
        // Widened before multiplying: from i = 36 the product, 2,160,000,000, no longer fits a
        // 32-bit int.
        m.sentAt = qint64(i) * 60'000'000;
        ChatRowItem row;
        row.identity = QStringLiteral("m:") + m.clientMsgId;
        row.kind = chatBodyKindOf(m);
        row.mine = m.senderAccid == QLatin1String("ov1");
        row.avatarLetter = row.mine ? QStringLiteral("我") : QStringLiteral("小");
        row.canRetry = chatRetryRouteOf(m) != ChatRetryRoute::none;
        if (i % 5 == 0)
            row.timeLabel = QStringLiteral("09:%1").arg(i % 60, 2, 10, QLatin1Char('0'));
        // Moves m away, so every row field derived from it has to be filled above.
        row.message = shareChatMessage(std::move(m));
        rows.append(std::make_shared<const ChatRowItem>(std::move(row)));
    }
    return rows;
}

// Laying out 1,000 rows for the first time (a fresh cache each pass).
void BM_ChatRowsLayoutCold(benchmark::State &state)
{
    rowsBenchApp();
    const QList<SharedChatRow> rows = rowsBenchHistory(1'000);
    for (auto _ : state) {
        // Constructed inside the loop so that no pass finds layouts left by the one before.
        ChatRowDelegate delegate(ovixSnowTheme());
        for (const SharedChatRow &row : rows)
            benchmark::DoNotOptimize(delegate.layoutOf(row, 480));
    }
    state.SetItemsProcessed(state.iterations() * rows.size());
}
BENCHMARK(BM_ChatRowsLayoutCold)->Unit(benchmark::kMillisecond);

// The same 1,000 rows asked again, as scrolling and size hints do: every layout is reused.
void BM_ChatRowsLayoutCached(benchmark::State &state)
{
    rowsBenchApp();
    const QList<SharedChatRow> rows = rowsBenchHistory(1'000);
    ChatRowDelegate delegate(ovixSnowTheme());
    // Untimed pass that fills the cache, at the same width as the timed one. The count is taken
    // after it, so any later rise means a row was laid out again and the run is reported as an
    // error.
    for (const SharedChatRow &row : rows)
        delegate.layoutOf(row, 480);
    const int made = delegate.layoutsMade();
    for (auto _ : state)
        for (const SharedChatRow &row : rows)
            benchmark::DoNotOptimize(delegate.layoutOf(row, 480));
    if (delegate.layoutsMade() != made)
        state.SkipWithError("a cached layout was made again");
    state.SetItemsProcessed(state.iterations() * rows.size());
}
BENCHMARK(BM_ChatRowsLayoutCached)->Unit(benchmark::kMicrosecond);

// One frame of a 10,000-message history: the visible rows painted after a scroll step.
void BM_ChatRowsPaintFrame(benchmark::State &state)
{
    rowsBenchApp();
    ChatRowModel model;
    model.apply(rowsBenchHistory(10'000));
    ChatRowDelegate delegate(ovixSnowTheme());
    QListView view;
    view.setModel(&model);
    view.setItemDelegate(&delegate);
    // Row heights differ; with uniform sizes the view would apply one row's size to all.
    view.setUniformItemSizes(false);
    view.setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    view.resize(520, 760);
    view.show();
    // Lets the shown view handle its pending events before its scroll range is used.
    QCoreApplication::processEvents();
    QScrollBar *bar = view.verticalScrollBar();
    bar->setValue(bar->maximum());
    QImage frame(view.viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    // Steps back 97 pixels a frame from the bottom and wraps: with a maximum of 1000, step 1 lands
    // on 903 and step 11 on 933. The lower bound of 1 avoids a modulo by zero when nothing
    // scrolls.
    int step = 0;
    for (auto _ : state) {
        // Scroll by a finger's flick and paint what is now in view.
        bar->setValue(bar->maximum() - (step++ * 97) % std::max(1, bar->maximum()));
        QPainter painter(&frame);
        view.viewport()->render(&painter);
    }
    // Counted since the delegate was constructed, so layouts made before the timed loop are
    // included.
    state.counters["layouts"] = delegate.layoutsMade();
}
BENCHMARK(BM_ChatRowsPaintFrame)->Unit(benchmark::kMillisecond);

// Showing a 10,000-message history the first time: every row's size, so every layout.
void BM_ChatRowsFirstShow(benchmark::State &state)
{
    rowsBenchApp();
    const QList<SharedChatRow> rows = rowsBenchHistory(10'000);
    for (auto _ : state) {
        ChatRowModel model;
        model.apply(rows);
        ChatRowDelegate delegate(ovixSnowTheme());
        // Declared last and so destroyed first, while the model and delegate it points to but does
        // not own still exist.
        QListView view;
        view.setModel(&model);
        view.setItemDelegate(&delegate);
        view.setUniformItemSizes(false);
        view.resize(520, 760);
        view.show();
        // Forces the layout at once, since this loop never runs the event loop that would
        // otherwise deliver it.
        view.doItemsLayout();
        benchmark::DoNotOptimize(view.verticalScrollBar()->maximum());
    }
}
BENCHMARK(BM_ChatRowsFirstShow)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
} // namespace orvane
