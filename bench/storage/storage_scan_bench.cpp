// Scans 10,000 cached files laid out as the chat caches keep them (one folder per file identity
// in the chat-file cache, the image cache flat) plus an update folder: the scan's time, and the
// longest the UI thread went without turning while the walk ran on its worker. With the page,
// the storage page is built, scans and draws its result, as the settings row opens it.
#include "media/storage/storage_scan.h"
#include "storage/storage_ops.h"
#include "storage/storage_space_page.h"
#include "storage/storage_space_state.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QTimer>
#include <benchmark/benchmark.h>
#include <algorithm>
#include <memory>

namespace orvane {
namespace {

// Has to equal the sum of the three loops in storageBenchFolders(), 8,000 + 1,990 + 10, because
// the final check compares the scanned bytes with this number times 512.
constexpr int kStorageBenchFiles = 10'000;

// The statics make the application once, on the first call, and keep argc and argv alive as long
// as it: QApplication holds on to both instead of copying them.
void storageBenchApp()
{
    static int argc = 1;
    static char name[] = "orvane_storage_bench";
    static char *argv[] = {name, nullptr};
    // Has to come before the application is made, which is when Qt picks its platform plugin. A
    // value already in the environment wins.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication app(argc, argv);
}

// 8,000 chat files in identity folders, 1,990 flat pictures, 10 update files.
media::StorageLayout storageBenchFolders(const QTemporaryDir &home)
{
    media::StorageLayout layout;
    layout.mediaRoot = home.filePath(QStringLiteral("orvane_chat_files"));
    layout.imagesRoot = home.filePath(QStringLiteral("orvane_chat_images"));
    layout.cacheRoot = home.filePath(QStringLiteral("orvane_update"));
    const QByteArray body(512, 'x');
    const auto write = [&body](const QString &path) {
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.write(body);
    };
    for (int i = 0; i < 8000; ++i) {
        // Pads the number to 32 hexadecimal digits, so i = 255 gives "/m", thirty zeros and "ff":
        // a different folder for each file, all names equally long.
        const QString folder = *layout.mediaRoot + QStringLiteral("/m%1").arg(i, 32, 16, QLatin1Char('0'));
        QDir().mkpath(folder);
        write(folder + QStringLiteral("/file.bin"));
    }
    QDir().mkpath(*layout.imagesRoot);
    for (int i = 0; i < 1990; ++i)
        write(*layout.imagesRoot + QStringLiteral("/img_%1.img").arg(i, 32, 16, QLatin1Char('0')));
    QDir().mkpath(*layout.cacheRoot);
    for (int i = 0; i < 10; ++i)
        write(*layout.cacheRoot + QStringLiteral("/orvane-%1.deb.part").arg(i));
    return layout;
}

// Drives the event loop by hand until the scan reports, while a 1 ms timer on the same thread
// measures the gaps between its own ticks. The clock starts before the page is built, so with the
// page its construction and drawing are part of both figures.
void BM_StorageScan(benchmark::State &state)
{
    storageBenchApp();
    const bool withPage = state.range(0) == 1;
    QTemporaryDir home;
    const media::StorageLayout layout = storageBenchFolders(home);
    double worstStallMs = 0, scanMs = 0;
    qint64 counted = 0;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        qint64 lastTick = 0, worst = 0;
        QTimer tick;
        tick.setTimerType(Qt::PreciseTimer);
        // A gap is the time since the previous tick: ticks at 10 ms and 22 ms make a gap of 12 ms.
        // An idle thread therefore reads about 1 ms, not 0.
        QObject::connect(&tick, &QTimer::timeout, [&] {
            const qint64 now = clock.nsecsElapsed();
            worst = std::max(worst, now - lastTick);
            lastTick = now;
        });
        lastTick = clock.nsecsElapsed();
        tick.start(1);

        bool done = false;
        std::unique_ptr<StorageSpacePage> page;
        if (withPage) {
            page = std::make_unique<StorageSpacePage>(storageOps([layout] { return media::scanLayout(layout); }));
            page->resize(480, 760);
            page->show();
            QObject::connect(page->state(), &StorageSpaceState::changed, [&] {
                if (!page->state()->scanning()) {
                    counted = page->state()->snapshot().report.total();
                    done = true;
                }
            });
        } else {
            // The lambda takes everything as parameters and captures nothing: the closure is gone
            // when this statement ends, while parameters stay in the coroutine's frame across the
            // co_await.
            [](media::StorageLayout scanned, bool &finished, qint64 &total) -> QCoro::Task<void> {
                const media::StorageSnapshot snapshot = co_await media::scanLayout(scanned);
                total = snapshot.report.total();
                finished = true;
            }(layout, done, counted);
        }
        while (!done && clock.elapsed() < 60'000)
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
        // The turn that drew the result counts too.
        QCoreApplication::processEvents();
        const qint64 end = clock.nsecsElapsed();
        tick.stop();
        // Counts the gap still open at the end, which no tick has closed yet. Both results are
        // overwritten on each pass, so the counters show the last one.
        worst = std::max(worst, end - lastTick);
        scanMs = double(end) / 1e6;
        worstStallMs = double(worst) / 1e6;
        page.reset();
        // Lets pool work end before the next pass starts its clock. The line below then carries
        // out pending deleteLater() calls, as no exec() loop runs here to do it.
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    if (counted != qint64(kStorageBenchFiles) * 512)
        state.SkipWithError("the scan did not count every file");
    state.counters["files"] = kStorageBenchFiles;
    state.counters["scan_ms"] = scanMs;
    state.counters["ui_stall_max_ms"] = worstStallMs;
}
// Real time is used because the walk runs on a worker, whose CPU time the main thread's own would
// leave out.
BENCHMARK(BM_StorageScan)->Arg(0)->Arg(1)->ArgName("page")->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

} // namespace
} // namespace orvane
