// A 12 MiB camera photo attached to a feedback report on the desktop: no native compressor,
// so it goes through the PNG rounds. Reports the wall time per picture (the CPU column is the
// UI thread's: decoding and encoding run in workers), the rounds taken, the output size and
// the process's peak resident memory during the compression alone (the peak is reset after
// the photo is made). Two photos: a camera shot whose first PNG fits, and a worst case of
// pure noise whose PNG at 2,560 pixels does not. Run one case per process
// (--benchmark_filter=pure_noise:1) for a clean peak: freed worker memory stays resident.

#include "../support/process_memory.h"
#include "media/pictures/feedback_image.h"
#include "media_bench_support.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>
#include <benchmark/benchmark.h>

namespace orvane::media {
namespace {

// A 5,200 × 3,900 camera-like JPEG of about 12 MiB: a smooth scene with strong sensor noise
// at high quality, as a phone's full-size shot would be.
QByteArray feedbackBenchPhoto(bool pureNoise)
{
    if (pureNoise) {
        QImage image(3000, 2250, QImage::Format_RGB32);
        QRandomGenerator random(75);
        for (int y = 0; y < image.height(); ++y) {
            auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
            for (int x = 0; x < image.width(); ++x)
                line[x] = random.generate() | 0xFF000000u;
        }
        QByteArray out;
        QBuffer buffer(&out);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "JPEG", 100);
        return out;
    }
    QImage image(5200, 3900, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient sky(0, 0, 5200, 3900);
    sky.setColorAt(0, QColor(40, 110, 190));
    sky.setColorAt(1, QColor(230, 190, 120));
    painter.fillRect(image.rect(), sky);
    painter.end();
    QRandomGenerator random(74);
    for (int y = 0; y < image.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const int n = int(random.bounded(41)) - 20;
            const QRgb p = line[x];
            line[x] = qRgb(qBound(0, qRed(p) + n, 255), qBound(0, qGreen(p) + n, 255), qBound(0, qBlue(p) + n, 255));
        }
    }
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 97);
    return out;
}

void BM_FeedbackPhotoThroughPngRounds(benchmark::State &state)
{
    bench::benchApp();
    const QByteArray photo = feedbackBenchPhoto(state.range(0) != 0);
    const qint64 baseKiB = ::orvane::bench::processStatusKiB("VmRSS:");
    ::orvane::bench::resetProcessPeak();
    FeedbackImageFile out;
    for (auto _ : state) {
        out = bench::benchRun(compressFeedbackImage(photo, "IMG_0001.jpg"));
        benchmark::DoNotOptimize(out.bytes.data());
    }
    const qint64 peakKiB = ::orvane::bench::processStatusKiB("VmHWM:");
    state.counters["input_MiB"] = double(photo.size()) / 1048576.0;
    state.counters["output_MiB"] = double(out.bytes.size()) / 1048576.0;
    state.counters["rounds"] = double(out.attempts.size());
    if (!out.attempts.isEmpty()) {
        state.counters["out_w"] = out.attempts.last().width;
        state.counters["out_h"] = out.attempts.last().height;
    }
    state.counters["base_rss_MiB"] = double(baseKiB) / 1024.0;
    state.counters["peak_rss_MiB"] = double(peakKiB) / 1024.0;
    state.counters["peak_growth_MiB"] = double(peakKiB - baseKiB) / 1024.0;
}
BENCHMARK(BM_FeedbackPhotoThroughPngRounds)->ArgName("pure_noise")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
} // namespace orvane::media
