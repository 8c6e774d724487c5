/*
 * Times the compression of one generated photo through the desktop photo channel, and reports its
 * sizes and the process's peak memory. The photo is made before the clock starts and from a fixed
 * seed, so each run gets the same pixels to encode.
 */
#include "media/host_channel.h"
#include "media/pictures/image_compress.h"
#include "media_bench_support.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>
#include <benchmark/benchmark.h>
#include <sys/resource.h>

namespace orvane::media {
namespace {

// This is the highest mark since the process started and it never falls, even after memory is
// freed.
long compressBenchPeakKiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss; // KiB on Linux
}

// A 4000 × 3000 camera-like JPEG: a smooth scene with sensor noise, so PNG cannot shrink it
// to nothing.
QByteArray compressBenchPhoto()
{
    QImage image(4000, 3000, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient sky(0, 0, 4000, 3000);
    sky.setColorAt(0, QColor(40, 110, 190));
    sky.setColorAt(1, QColor(230, 190, 120));
    painter.fillRect(image.rect(), sky);
    painter.end();
    QRandomGenerator random(45);
    for (int y = 0; y < image.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            // Gives -4 to 4, one value for all three channels, so the noise changes brightness;
            // the clamp keeps a channel of 2 with noise -4 at 0.
            const int n = int(random.bounded(9)) - 4;
            const QRgb p = line[x];
            line[x] = qRgb(qBound(0, qRed(p) + n, 255), qBound(0, qGreen(p) + n, 255), qBound(0, qBlue(p) + n, 255));
        }
    }
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 90);
    return out;
}

void BM_CompressPhotoToFiveMiB(benchmark::State &state)
{
    bench::benchApp();
    const QByteArray photo = compressBenchPhoto();
    // Making the photo already raised this mark: 4000 × 3000 pixels at 4 bytes are about 46 MiB.
    // The growth below therefore shows only what compression needs beyond that peak, and can be 0.
    const long before = compressBenchPeakKiB();
    CompressedImage out;
    for (auto _ : state) {
        out = bench::benchRun(compressChatImage(photo, "IMG_0001.jpg", false, desktopPhotoChannel(),
                                                defaultPngEncoder()));
        benchmark::DoNotOptimize(out.bytes.data());
    }
    state.counters["input_MB"] = double(photo.size()) / 1048576.0;
    state.counters["output_MB"] = double(out.bytes.size()) / 1048576.0;
    state.counters["out_w"] = out.width;
    state.counters["out_h"] = out.height;
    state.counters["peak_rss_MB"] = double(compressBenchPeakKiB()) / 1024.0;
    state.counters["peak_growth_MB"] = double(compressBenchPeakKiB() - before) / 1024.0;
}
BENCHMARK(BM_CompressPhotoToFiveMiB)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
} // namespace orvane::media
