#include "radar/radar_placement.h"

#include <benchmark/benchmark.h>

namespace {

// A full disc: everyone inside 100 m, so every ring is crowded and the search runs longest.
QList<orvane::RadarBlipRecord> radarCrowd(int people)
{
    QList<orvane::RadarBlipRecord> records;
    for (int i = 0; i < people; ++i)
        records.append({QStringLiteral("user%1").arg(i), qint64((i * 37) % 120)});
    return records;
}

void BM_RadarBlipOffsets(benchmark::State &state)
{
    const auto records = radarCrowd(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(orvane::radarBlipOffsets(records));
}
BENCHMARK(BM_RadarBlipOffsets)->Arg(10)->Arg(100)->Unit(benchmark::kMicrosecond);

} // namespace
