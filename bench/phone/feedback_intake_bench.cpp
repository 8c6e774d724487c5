// Nine camera photos of 10 MiB taken into the phone feedback page: the photo picker answers,
// the originals load, the pictures are taken in and their thumbnails decoded. Reports the
// longest stretch the UI thread was busy without turning its event loop (stall_ms, the goal is
// under 50; stall_cpu_ms is the UI thread's own processor time within its longest busy
// stretch, the same figure without the waits for a core on a loaded machine), and the wall time until every thumbnail shows (total_ms). Case 0: every photo is
// exactly 10485760 bytes and goes in as it is; case 1: one byte more each, so every photo is
// compressed before it goes in.
#include "media/pictures_folder/photo_library.h"
#include "phone/feedback/feedback_page.h"
#include "phone/feedback/feedback_parts.h"
#include "ui/theme/ovix_theme.h"

#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>
#include <QTimer>
#include <benchmark/benchmark.h>
#include <ctime>

namespace orvane {
namespace {

constexpr qsizetype kTenMiB = 10485760;
constexpr int kPhotos = 9;

void feedbackBenchApp()
{
    static int argc = 1;
    static char name[] = "orvane_feedback_intake_bench";
    static char *argv[] = {name, nullptr};
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication app(argc, argv);
}

// A camera-like JPEG (a smooth scene with sensor noise) padded after its end marker to `size`
// bytes, as large as a full-size phone shot.
QByteArray feedbackBenchPhoto(qsizetype size)
{
    static const QByteArray base = [] {
        QImage image(4000, 3000, QImage::Format_RGB32);
        QPainter painter(&image);
        QLinearGradient sky(0, 0, 4000, 3000);
        sky.setColorAt(0, QColor(40, 110, 190));
        sky.setColorAt(1, QColor(230, 190, 120));
        painter.fillRect(image.rect(), sky);
        painter.end();
        QRandomGenerator random(81);
        for (int y = 0; y < image.height(); ++y) {
            auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
            for (int x = 0; x < image.width(); ++x) {
                const int n = int(random.bounded(41)) - 20;
                const QRgb p = line[x];
                line[x] = qRgb(qBound(0, qRed(p) + n, 255), qBound(0, qGreen(p) + n, 255), qBound(0, qBlue(p) + n, 255));
            }
        }
        for (int quality = 95;; quality -= 5) {
            QByteArray out;
            QBuffer buffer(&out);
            buffer.open(QIODevice::WriteOnly);
            image.save(&buffer, "JPEG", quality);
            if (out.size() <= kTenMiB || quality <= 50)
                return out;
        }
    }();
    QByteArray photo = base.left(size);
    photo.append(QByteArray(size - photo.size(), '\0'));
    return photo;
}

// The UI thread's own processor time: on a loaded machine a wall-clock gap may be the thread
// waiting for a core rather than working.
qint64 uiThreadCpuNanos()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return qint64(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

class BenchLibrary final : public PhotoLibrary
{
public:
    explicit BenchLibrary(QByteArray photo) : photo_(std::move(photo)) {}
    QCoro::Task<QList<PhotoAsset>> listRecent(int) override { co_return QList<PhotoAsset>(); }
    QCoro::Task<std::optional<QByteArray>> loadThumbnail(QString) override { co_return std::nullopt; }
    QCoro::Task<std::optional<PickedOriginal>> loadOriginal(QString id) override
    {
        co_return PickedOriginal{photo_, id + QStringLiteral(".jpg")};
    }
    QCoro::Task<PhotoPermission> checkPermission() override { co_return PhotoPermission::Granted; }
    QCoro::Task<PhotoPermission> requestPermission() override { co_return PhotoPermission::Granted; }
    QCoro::Task<void> openAppSettings() override { co_return; }

private:
    QByteArray photo_;
};

void BM_FeedbackTakesInNinePhotos(benchmark::State &state)
{
    feedbackBenchApp();
    const QByteArray photo = feedbackBenchPhoto(kTenMiB + state.range(0));
    auto library = std::make_shared<BenchLibrary>(photo);
    double worstStall = 0;
    double worstTotal = 0;
    double worstCpuStall = 0;
    for (auto _ : state) {
        FeedbackPorts ports;
        ports.photos = library;
        ports.pickPhotos = [](int free) -> QCoro::Task<QStringList> {
            QStringList ids;
            for (int i = 0; i < free; ++i)
                ids.append(QStringLiteral("IMG_%1").arg(i));
            co_return ids;
        };
        FeedbackPage page(std::move(ports), nullptr, ovixSnowTheme());
        page.resize(420, 860);
        page.show();
        QApplication::processEvents();

        QElapsedTimer clock;
        clock.start();
        qint64 last = 0;
        qint64 stall = 0;
        qint64 lastCpu = uiThreadCpuNanos();
        qint64 cpuStall = 0;
        QTimer beat;
        beat.setInterval(1);
        QObject::connect(&beat, &QTimer::timeout, [&] {
            const qint64 now = clock.nsecsElapsed();
            const qint64 cpu = uiThreadCpuNanos();
            stall = qMax(stall, now - last);
            cpuStall = qMax(cpuStall, cpu - lastCpu);
            last = now;
            lastCpu = cpu;
        });
        beat.start();
        page.controller().pickImages();
        QEventLoop loop;
        QTimer poll;
        poll.setInterval(5);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            const QList<FeedbackThumb *> thumbs = page.thumbs();
            bool shown = thumbs.size() == kPhotos;
            for (FeedbackThumb *thumb : thumbs)
                shown = shown && (!thumb->image().isNull() || thumb->failed());
            if (shown || clock.elapsed() > 120000)
                loop.quit();
        });
        poll.start();
        loop.exec();
        const qint64 end = clock.nsecsElapsed();
        stall = qMax(stall, end - last);
        cpuStall = qMax(cpuStall, uiThreadCpuNanos() - lastCpu);
        worstStall = qMax(worstStall, double(stall) / 1e6);
        worstCpuStall = qMax(worstCpuStall, double(cpuStall) / 1e6);
        worstTotal = qMax(worstTotal, double(end) / 1e6);
        if (page.controller().images().size() != kPhotos)
            state.SkipWithError("not every photo was taken in");
    }
    state.counters["stall_ms"] = worstStall;
    state.counters["stall_cpu_ms"] = worstCpuStall;
    state.counters["total_ms"] = worstTotal;
    state.counters["photo_MiB"] = double(photo.size()) / 1048576.0;
}
BENCHMARK(BM_FeedbackTakesInNinePhotos)->Arg(0)->Arg(1)->Iterations(2)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
} // namespace orvane
