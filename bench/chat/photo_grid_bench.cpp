// The photo grid over a Pictures folder of 4000×3000 JPEGs, as the phone composer's "相册" opens
// it: the time until the first page of 24 thumbnails is painted and the longest the UI thread
// went without turning meanwhile; then the memory the grid holds after scrolling through
// 2,400 photos, above the same grid over an empty folder. GRID_BENCH_TRACE=1 logs each stall
// over 16 ms with the time it ended.
#include "../support/process_memory.h"
#include "chat/photos/photo_grid_model.h"
#include "chat/photos/photo_grid_page.h"
#include "chat/photos/photo_grid_state.h"
#include "media/pictures_folder/desktop_photo_channel.h"
#include "media/pictures_folder/photo_library.h"
#include "ui/theme/ovix_theme.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QLinearGradient>
#include <QListView>
#include <QPainter>
#include <QRandomGenerator>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QTimer>
#include <benchmark/benchmark.h>
#include <algorithm>
#include <memory>
#include <unistd.h>

namespace orvane {
namespace {

constexpr int kScrolledPhotos = 2400;

void gridBenchApp()
{
    static int argc = 1;
    static char name[] = "orvane_photo_grid_bench";
    static char *argv[] = {name, nullptr};
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Never destroyed: torn down among the exit handlers, after Qt's own input devices, it
    // crashed on the way out.
    static auto *app = new QApplication(argc, argv);
    Q_UNUSED(app);
}

// A camera-sized JPEG with enough detail that it does not compress to nothing.
QByteArray cameraJpeg()
{
    QImage image(4000, 3000, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient sky(0, 0, 4000, 3000);
    sky.setColorAt(0, QColor(0x20, 0x60, 0xb0));
    sky.setColorAt(1, QColor(0xe0, 0xa0, 0x40));
    painter.fillRect(image.rect(), sky);
    QRandomGenerator random(80);
    painter.setPen(Qt::NoPen);
    for (int i = 0; i < 3000; ++i) {
        painter.setBrush(QColor::fromRgb(random.generate() | 0xff000000u));
        painter.drawEllipse(QPoint(random.bounded(4000), random.bounded(3000)), random.bounded(4, 90),
                            random.bounded(4, 90));
    }
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 90);
    return bytes;
}

// `count` photos in a fresh folder: one file, the rest hard links to it (distinct paths, as
// many decodes, little disk).
void fillFolder(const QString &folder, int count)
{
    static const QByteArray photo = cameraJpeg();
    const QString first = folder + QStringLiteral("/IMG_0000.jpg");
    QFile file(first);
    if (file.open(QIODevice::WriteOnly))
        file.write(photo);
    file.close();
    for (int i = 1; i < count; ++i) {
        const QString path = folder + QStringLiteral("/IMG_%1.jpg").arg(i, 4, 10, QLatin1Char('0'));
        if (::link(QFile::encodeName(first).constData(), QFile::encodeName(path).constData()) != 0)
            QFile::copy(first, path);
    }
}

// The longest gap between turns of the UI thread's event loop while it runs.
class StallWatch
{
public:
    StallWatch()
    {
        clock_.start();
        tick_.setTimerType(Qt::PreciseTimer);
        QObject::connect(&tick_, &QTimer::timeout, [this] { note(); });
        last_ = clock_.nsecsElapsed();
        tick_.start(1);
    }
    void note()
    {
        const qint64 now = clock_.nsecsElapsed();
        if (qEnvironmentVariableIsSet("GRID_BENCH_TRACE") && now - last_ > 16'000'000)
            qWarning("stall %.1f ms ending at %.1f ms", double(now - last_) / 1e6, double(now) / 1e6);
        worst_ = std::max(worst_, now - last_);
        last_ = now;
    }
    double worstMs()
    {
        note();
        return double(worst_) / 1e6;
    }
    double elapsedMs() const { return double(clock_.nsecsElapsed()) / 1e6; }
    qint64 nsecs() const { return clock_.nsecsElapsed(); }

private:
    QElapsedTimer clock_;
    QTimer tick_;
    qint64 last_ = 0;
    qint64 worst_ = 0;
};

// Notes when the grid's viewport last painted.
class PaintClock final : public QObject
{
public:
    PaintClock(QWidget *viewport, const StallWatch &watch) : watch_(watch) { viewport->installEventFilter(this); }
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            lastPaint = watch_.nsecs();
        return false;
    }
    qint64 lastPaint = -1;

private:
    const StallWatch &watch_;
};

bool thumbnailsSettled(const PhotoGridState &state)
{
    if (state.loading() || state.pageLoading())
        return false;
    for (const PhotoAsset &photo : state.photos())
        if (state.thumbnailInFlight(photo.id))
            return false;
    return true;
}

bool spin(const std::function<bool()> &done, int limitMs = 20'000)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > limitMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
    }
    return true;
}

void dropPage(std::unique_ptr<PhotoGridPage> &page)
{
    page.reset();
    media::photoThumbnailPool().waitForDone();
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

std::unique_ptr<PhotoGridPage> openGrid(const std::shared_ptr<PhotoLibrary> &library)
{
    auto page = std::make_unique<PhotoGridPage>(library, PhotoGridOptions{true, 9, QStringLiteral("发送")},
                                                ovixSnowTheme());
    page->resize(420, 760);
    return page;
}

void BM_PhotoGridFirstPage(benchmark::State &state)
{
    gridBenchApp();
    QTemporaryDir folder;
    fillFolder(folder.path(), kPhotoPageSize);
    double paintedMs = 0, stallMs = 0, thumbsMs = 0;
    int pictures = 0;
    for (auto _ : state) {
        // A fresh channel: nothing of the previous round's listing is kept.
        media::DesktopPhotoChannel channel({}, folder.path());
        auto library = std::make_shared<IoPhotoLibrary>(channel);
        StallWatch watch;
        auto page = openGrid(library);
        PaintClock paints(page->grid()->viewport(), watch);
        page->show();
        PhotoGridState &grid = page->state();
        // The last thumbnail's arrival, then the paint that shows it.
        qint64 thumbsAt = -1;
        QObject::connect(&grid, &PhotoGridState::thumbnailArrived, [&] { thumbsAt = watch.nsecs(); });
        const bool done = spin([&] {
            return grid.photos().size() == kPhotoPageSize && thumbnailsSettled(grid) && thumbsAt >= 0
                   && paints.lastPaint > thumbsAt;
        });
        stallMs = watch.worstMs();
        if (!done) {
            qWarning("photos %d, loading %d, page loading %d, settled %d, thumbs at %lld, last paint %lld",
                     int(grid.photos().size()), grid.loading(), grid.pageLoading(), thumbnailsSettled(grid),
                     thumbsAt, paints.lastPaint);
            state.SkipWithError("the first page never painted");
            break;
        }
        thumbsMs = double(thumbsAt) / 1e6;
        paintedMs = double(paints.lastPaint) / 1e6;
        pictures = 0;
        for (int row = 0; row < kPhotoPageSize; ++row)
            pictures += page->model()->picture(row, page->cellRect(row).width()).isNull() ? 0 : 1;
        dropPage(page);
    }
    if (pictures != kPhotoPageSize)
        state.SkipWithError("not every cell has its picture");
    state.counters["thumbs_ms"] = thumbsMs;
    state.counters["painted_ms"] = paintedMs;
    state.counters["ui_stall_max_ms"] = stallMs;
}
BENCHMARK(BM_PhotoGridFirstPage)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void BM_PhotoGridScrollMemory(benchmark::State &state)
{
    gridBenchApp();
    QTemporaryDir empty;
    QTemporaryDir folder;
    fillFolder(folder.path(), kScrolledPhotos);
    double aboveMiB = 0, stallMs = 0, heldMiB = 0;
    qsizetype photos = 0;
    for (auto _ : state) {
        // The grid over an empty folder, shown and settled: the floor.
        qint64 floorKiB = 0;
        {
            media::DesktopPhotoChannel channel({}, empty.path());
            auto page = openGrid(std::make_shared<IoPhotoLibrary>(channel));
            page->show();
            spin([&] { return thumbnailsSettled(page->state()); });
            QCoreApplication::processEvents();
            floorKiB = bench::processStatusKiB("VmRSS:");
            dropPage(page);
        }
        media::DesktopPhotoChannel channel({}, folder.path());
        auto page = openGrid(std::make_shared<IoPhotoLibrary>(channel));
        page->show();
        PhotoGridState &grid = page->state();
        QScrollBar *bar = page->grid()->verticalScrollBar();
        StallWatch watch;
        // To the end, page after page, each painted, as a thumb flicking down would.
        while (spin([&] { return thumbnailsSettled(grid); }) && grid.more() && grid.photos().size() < kScrolledPhotos) {
            const qsizetype before = grid.photos().size();
            bar->setValue(bar->maximum());
            page->grid()->viewport()->repaint();
            QCoreApplication::processEvents();
            if (!spin([&] { return grid.photos().size() > before || !grid.more(); }, 30'000))
                break;
        }
        page->grid()->viewport()->repaint();
        QCoreApplication::processEvents();
        stallMs = watch.worstMs();
        photos = grid.photos().size();
        qint64 held = 0;
        for (const PhotoAsset &photo : grid.photos())
            held += grid.thumbnail(photo.id).value_or(QByteArray()).size();
        heldMiB = double(held) / (1024.0 * 1024.0);
        aboveMiB = double(bench::processStatusKiB("VmRSS:") - floorKiB) / 1024.0;
        dropPage(page);
    }
    if (photos < kScrolledPhotos)
        state.SkipWithError("the grid did not scroll through every photo");
    state.counters["photos"] = double(photos);
    state.counters["rss_above_empty_mib"] = aboveMiB;
    state.counters["thumb_bytes_mib"] = heldMiB;
    state.counters["ui_stall_max_ms"] = stallMs;
}
BENCHMARK(BM_PhotoGridScrollMemory)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

} // namespace
} // namespace orvane
