// The phone moments feed over 500 moments of nine pictures each: what one frame of the list
// costs to paint at every scroll position, and how much decoded picture memory the feed
// holds however far it is scrolled. The timeline pages come from a loopback server; the
// pictures (a 1600x1200 JPEG each) from memory, decoded as the feed decodes them.
#include "../support/process_memory.h"

#include "core/api/io_core_client.h"
#include "phone/moments/moment_card_delegate.h"
#include "phone/moments/moments_timeline_model.h"
#include "phone/moments/moments_timeline_state.h"
#include "social/moment_tile_cache.h"
#include "ui/theme/app_colors.h"
#include "ui/theme/ovix_theme.h"

#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QHttpServer>
#include <QHttpServerResponse>
#include <QImage>
#include <QListView>
#include <QPainter>
#include <QScrollBar>
#include <QTimer>
#include <QUrlQuery>
#include <algorithm>
#include <ctime>
#include <benchmark/benchmark.h>
#include <vector>

namespace orvane {
namespace {

// At kPage a page these come to 25 timeline pages, and BM_MomentsFeedScroll refuses to measure
// unless exactly this many moments were loaded.
constexpr int kMoments = 500;
constexpr int kPage = 20;

// Both benchmarks call this first; the function-local static means the second call finds the
// application already built. QApplication keeps a reference to argc and uses argv for its whole
// life, which is why they are static too.
void momentsBenchApp()
{
    static int argc = 1;
    static char name[] = "orvane_moments_timeline_bench";
    static char *argv[] = {name, nullptr};
    // The platform plugin is chosen while QApplication is constructed, so the variable has to be
    // set before that. A value already in the environment wins.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication app(argc, argv);
}

// Runs this thread's event loop until the condition holds or millis have passed, testing it every
// 2 ms. The result is the condition's final value, so false means the time ran out. A condition
// that is never true turns the call into a fixed wait that still handles events, as the benchmarks
// use it between frames.
template<typename Condition>
bool momentsSpin(Condition condition, int millis = 20000)
{
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (condition())
            loop.quit();
    });
    // The loop is the timer's context object, so a timeout still pending when this function
    // returns goes away with the loop.
    QTimer::singleShot(millis, &loop, &QEventLoop::quit);
    if (condition())
        return true;
    poll.start(2);
    loop.exec();
    return condition();
}

// CPU time used by the calling thread alone, in milliseconds: 2 s and 500,000,000 ns give 2500.
// Only the difference between two readings on the same thread means anything.
double momentsThreadMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// Builds one timeline reply, newest id first. Cursor 0, which a request without a cursor also
// yields, starts at id 500 and covers 500 down to 481, with next_cursor 481; that cursor then
// starts at 480. The page from cursor 21 ends at id 1 and carries no next_cursor, which ends the
// loading loop in MomentsBenchFeed.
QByteArray momentsBenchPage(qint64 cursor)
{
    QByteArray items;
    const qint64 from = cursor > 0 ? cursor - 1 : kMoments;
    qint64 last = 0;
    for (qint64 id = from; id > 0 && id > from - kPage; --id) {
        QByteArray media;
        for (int i = 0; i < 9; ++i) {
            // Moment id and picture index make each address different, so the feed asks for 4,500
            // distinct pictures although the fetch answers them all with the same bytes.
            const QByteArray url = "https://img.example.invalid/" + QByteArray::number(id) + "-" + QByteArray::number(i);
            media += (i ? "," : "") + QByteArray(R"({"url":")") + url + R"(.jpg","thumb_url":")" + url + R"(-t.jpg"})";
        }
        items += (items.isEmpty() ? "" : ",") + QByteArray(R"({"id":)") + QByteArray::number(id)
                 + R"(,"text":"第 )" + QByteArray::number(id)
                 + R"( 条动态：今天天气很好，出去走走。","visibility":"public","author":{"accid":"u)"
                 + QByteArray::number(id % 7) + R"(","nickname":"朋友)" + QByteArray::number(id % 7)
                 + R"("},"like_count":3,"like_names":["阿明","小红"],"comment_count":4,"latest_comments":[)"
                 + R"({"id":1,"text":"好看","author":{"accid":"u1","nickname":"甲"}},)"
                 + R"({"id":2,"text":"羡慕","author":{"accid":"u2","nickname":"乙"}}],"media":[)" + media
                 + R"(],"created_at":"2026-03-01T10:00:00Z"})";
        last = id;
    }
    QByteArray data = "{\"items\":[" + items + "]";
    if (last > 1)
        data += ",\"next_cursor\":" + QByteArray::number(last);
    // The first brace closes the data object, left open above so that next_cursor could still be
    // added; the second closes the envelope.
    return "{\"code\":0,\"data\":" + data + "}}";
}

// Encodes the one JPEG that every picture request gets. The 40 coloured blocks stay within the
// height, since the top edge is at most 1099 and a block is 100 high, and the hue ends at 351,
// inside the 0 to 359 that fromHsv accepts.
QByteArray momentsBenchPicture()
{
    QImage image(1600, 1200, QImage::Format_RGB32);
    image.fill(QColor(90, 140, 200));
    QPainter painter(&image);
    for (int i = 0; i < 40; ++i)
        painter.fillRect(QRect(i * 40, (i * 97) % 1100, 60, 100), QColor::fromHsv(i * 9, 160, 220));
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG", 85);
    return bytes;
}

// The feed with all 500 moments loaded, in a 420x860 window, over its own picture cache.
struct MomentsBenchFeed
{
    // Loads the whole feed before returning, so the benchmarks time painting and not the network.
    // The server's handler runs from this thread's event loop, so requests are answered only while
    // momentsSpin is running one.
    MomentsBenchFeed()
    {
        server.route(QStringLiteral("/api/v1/moments/timeline"), [](const QHttpServerRequest &request) {
            const qint64 cursor = QUrlQuery(request.url()).queryItemValue(QStringLiteral("cursor")).toLongLong();
            return QHttpServerResponse("application/json", momentsBenchPage(cursor));
        });
        const quint16 port = server.listen(QHostAddress::LocalHost, 0);
        client = std::make_shared<IoCoreClient>(QStringLiteral("http://127.0.0.1:%1").arg(port));
        const QByteArray picture = momentsBenchPicture();
        // The capture shares the encoded bytes instead of copying them. The coroutine never
        // suspends, so a fetch has its bytes as soon as it is called and the cost left to a
        // picture is its decoding.
        tiles.setFetch([picture](QString) -> QCoro::Task<QByteArray> { co_return picture; });
        state = std::make_unique<MomentsTimelineState>(client, SessionInfo{QStringLiteral("me"), QStringLiteral("t")},
                                                       MomentsTimelineScope::friends);
        model = std::make_unique<MomentsTimelineModel>(state.get());
        delegate = std::make_unique<MomentCardDelegate>(theme, model.get(), &tiles, nullptr, nullptr);
        view.setModel(model.get());
        view.setItemDelegate(delegate.get());
        // Makes scroll bar values pixels instead of rows; the 700 step in BM_MomentsFeedScroll
        // depends on it.
        view.setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
        view.resize(420, 860);
        view.show();
        // update() only schedules a paint, so several pictures arriving together can share one.
        // Those paints happen inside the event loop, outside the timed repaint() calls.
        QObject::connect(&tiles, &MomentTileCache::ready, view.viewport(), [this] { view.viewport()->update(); });
        state->reload();
        momentsSpin([this] { return !state->loading(); });
        // The first reload brings 20 moments, and 24 further pages bring the rest, each waited for
        // before the next is asked for.
        while (state->nextCursor()) {
            state->loadMore();
            momentsSpin([this] { return !state->loadingMore(); });
        }
    }

    // Members are destroyed from the bottom up, and the order matters: the view does not own its
    // model or delegate, the delegate points at the model and the tiles, and the model points at
    // the state. Each must go before what it points to.
    OvixTheme theme = ovixBuildTheme(SkinPalette::snow());
    QHttpServer server;
    std::shared_ptr<CoreClient> client;
    MomentTileCache tiles;
    std::unique_ptr<MomentsTimelineState> state;
    std::unique_ptr<MomentsTimelineModel> model;
    std::unique_ptr<MomentCardDelegate> delegate;
    QListView view;
};

// Scrolls the whole list a screen at a time; at each stop one frame is painted at once (the
// pictures not decoded yet show their loading boxes) and one after they came in.
void BM_MomentsFeedScroll(benchmark::State &run)
{
    momentsBenchApp();
    MomentsBenchFeed feed;
    if (feed.state->items().size() != kMoments) {
        run.SkipWithError("the feed did not load");
        return;
    }
    double worstFrame = 0;
    qint64 heldPeak = 0;
    int frames = 0;
    std::vector<double> times, cold, warm, wall;
    for (auto _ : run) {
        QScrollBar *bar = feed.view.verticalScrollBar();
        // Stops fall at 0, 700, 1400 and so on; with a window 860 high, neighbouring stops overlap
        // by about 160 pixels, so no row is skipped between them.
        for (int at = 0; at <= bar->maximum(); at += 700) {
            bar->setValue(at);
            for (int pass = 0; pass < 2; ++pass) {
                // The UI thread's own time: the decoders run on the other cores meanwhile, and on a
                // shared machine the wall clock mostly measures the neighbours.
                QElapsedTimer wallClock;
                wallClock.start();
                // Read after setValue(), so the scroll itself is not counted. repaint() paints
                // before it returns, which puts the whole frame between the two readings.
                const double startCpu = momentsThreadMs();
                feed.view.viewport()->repaint();
                const double ms = momentsThreadMs() - startCpu;
                wall.push_back(double(wallClock.nsecsElapsed()) / 1e6);
                worstFrame = std::max(worstFrame, ms);
                times.push_back(ms);
                (pass == 0 ? cold : warm).push_back(ms);
                ++frames;
                if (pass == 0) {
                    // Let the visible pictures decode before the second frame.
                    momentsSpin([&] { return false; }, 60);
                }
                // Sampled twice a stop, after the decoding wait and after the second frame, so the
                // peak is the highest sample, not a continuous maximum.
                heldPeak = std::max(heldPeak, feed.tiles.heldBytes());
            }
        }
    }
    std::sort(times.begin(), times.end());
    std::sort(wall.begin(), wall.end());
    // The index is rounded down: 200 frames give index 190, and it stays below the size for any
    // non-empty list. The medians take the upper middle value when the count is even.
    run.counters["wall_p95_ms"] = wall.empty() ? 0 : wall.at(wall.size() * 95 / 100);
    std::sort(cold.begin(), cold.end());
    std::sort(warm.begin(), warm.end());
    run.counters["cold_p95_ms"] = cold.empty() ? 0 : cold.at(cold.size() * 95 / 100);
    run.counters["warm_p95_ms"] = warm.empty() ? 0 : warm.at(warm.size() * 95 / 100);
    run.counters["warm_median_ms"] = warm.empty() ? 0 : warm.at(warm.size() / 2);
    run.counters["frames"] = frames;
    run.counters["median_frame_ms"] = times.empty() ? 0 : times.at(times.size() / 2);
    run.counters["p95_frame_ms"] = times.empty() ? 0 : times.at(times.size() * 95 / 100);
    run.counters["frames_over_8ms"] = double(std::count_if(times.begin(), times.end(), [](double t) { return t >= 8; }));
    run.counters["worst_frame_ms"] = worstFrame;
    run.counters["tiles_peak_MiB"] = double(heldPeak) / (1024.0 * 1024.0);
    run.counters["tiles_budget_MiB"] = double(feed.tiles.budgetBytes()) / (1024.0 * 1024.0);
    // Resident memory of the whole process at the end of the run, including the loopback server
    // and the sample lists, so it is not the feed's share alone.
    run.counters["rss_MiB"] = double(bench::processStatusKiB("VmRSS:")) / 1024.0;
}
// One iteration is a full scroll. A second could find tiles the first left decoded, which would
// blur the cold figures. The reported time includes the 60 ms waits; the counters carry the frame
// costs.
BENCHMARK(BM_MomentsFeedScroll)->Iterations(1)->Unit(benchmark::kMillisecond);

// One frame over pictures already decoded: the steady cost of painting while scrolling.
void BM_MomentsFeedFrame(benchmark::State &run)
{
    momentsBenchApp();
    MomentsBenchFeed feed;
    QScrollBar *bar = feed.view.verticalScrollBar();
    bar->setValue(bar->maximum() / 2);
    feed.view.viewport()->repaint();
    // Waits the full 500 ms for the pictures requested by the repaint above, so their loading
    // boxes are not what the loop measures.
    momentsSpin([&] { return false; }, 500);
    for (auto _ : run)
        feed.view.viewport()->repaint();
}
BENCHMARK(BM_MomentsFeedFrame)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace orvane
