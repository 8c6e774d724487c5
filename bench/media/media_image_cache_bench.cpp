/*
 * Times ChatImageCache lookups of pictures already stored, through one long-lived page object and
 * through a new page object per iteration. Both benchmarks build a bed that stores fifty
 * 20,000-byte pictures in a temporary folder through a seeding cache of its own. The measured
 * pages share only the bed's ChatFileCache, so their lookups must repeat the seed's keys and
 * addresses.
 */
#include "media/files/chat_file_cache.h"
#include "media/pictures/chat_image_cache.h"
#include "media_bench_support.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace orvane::media {
namespace {

struct CacheBenchBed
{
    // Declared before the file cache, so the cache is destroyed first and the folder is removed
    // after it.
    QTemporaryDir root;
    std::unique_ptr<ChatFileCache> files;

    CacheBenchBed()
    {
        ChatFileServices services;
        services.root = root.path();
        services.testHarness = true;
        files = std::make_unique<ChatFileCache>(services);
        ChatImageCache seed(*files);
        for (int i = 0; i < 50; ++i)
            bench::benchRun(seed.storeBytes(QByteArray(20000, 'p'), QStringLiteral("c%1").arg(i),
                                            QStringLiteral("https://files.example/t/%1.jpg").arg(i)));
    }
};

// A page's bubbles drawn again (scrolling, repaint): after the first hit nothing touches the disk.
void BM_ImageBubbleHitSamePage(benchmark::State &state)
{
    bench::benchApp();
    CacheBenchBed bed;
    ChatImageCache page(*bed.files);
    for (int i = 0; i < 50; ++i) // the first hit of each bubble
        bench::benchRun(page.lookup(QStringLiteral("c%1").arg(i), {}, {},
                                    QStringLiteral("https://files.example/t/%1.jpg").arg(i)));
    // Read after the warm-up, so the fifty first lookups stay out of the reported ratio.
    const int checksBefore = page.diskChecks();
    int i = 0;
    for (auto _ : state) {
        auto path = bench::benchRun(page.lookup(QStringLiteral("c%1").arg(i % 50), {}, {},
                                                QStringLiteral("https://files.example/t/%1.jpg").arg(i % 50)));
        benchmark::DoNotOptimize(path);
        ++i;
    }
    state.counters["disk_checks_per_hit"] =
        benchmark::Counter(double(page.diskChecks() - checksBefore) / double(state.iterations()));
}
BENCHMARK(BM_ImageBubbleHitSamePage);

// The first hit of a bubble in a new page: one presence check on the disk.
void BM_ImageBubbleFirstHit(benchmark::State &state)
{
    bench::benchApp();
    CacheBenchBed bed;
    int i = 0;
    for (auto _ : state) {
        // Built inside the timed loop: each iteration starts with an unused page and also pays for
        // its construction and destruction. Iteration 50 asks for c0 again, but through a new
        // object.
        ChatImageCache page(*bed.files);
        auto path = bench::benchRun(page.lookup(QStringLiteral("c%1").arg(i % 50), {}, {},
                                                QStringLiteral("https://files.example/t/%1.jpg").arg(i % 50)));
        benchmark::DoNotOptimize(path);
        ++i;
    }
}
BENCHMARK(BM_ImageBubbleFirstHit);

} // namespace
} // namespace orvane::media
