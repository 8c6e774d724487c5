#include "core/transport/core_transport.h"
#include "core/base/json_in.h"

#include <QByteArray>
#include <string>

#include <benchmark/benchmark.h>

namespace orvane {
namespace {

// An object of n keys, {"k0":0,"k1":1,...,"k10":0,...}: about 2 MB at 200,000 keys.
std::string benchWideObject(int keys)
{
    std::string text = "{";
    for (int i = 0; i < keys; ++i) {
        if (i)
            text += ',';
        text += "\"k" + std::to_string(i) + "\":" + std::to_string(i % 10);
    }
    text += '}';
    return text;
}

void benchReportSize(benchmark::State &state, std::size_t bytes)
{
    state.SetBytesProcessed(qint64(state.iterations()) * qint64(bytes));
    state.counters["bytes"] = double(bytes);
}

// A whole product-server reply whose data is one wide object, through the envelope rule.
void BM_WideReply(benchmark::State &state)
{
    const QByteArray body =
        QByteArray::fromStdString(R"({"code":0,"msg":"ok","data":)" + benchWideObject(int(state.range(0))) + "}");
    for (auto _ : state)
        benchmark::DoNotOptimize(CoreTransport::payload(200, body));
    benchReportSize(state, std::size_t(body.size()));
}
BENCHMARK(BM_WideReply)->Arg(200000)->Unit(benchmark::kMillisecond);

void BM_WideObject(benchmark::State &state)
{
    const std::string text = benchWideObject(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(parseJsonIn(text));
    benchReportSize(state, text.size());
}
BENCHMARK(BM_WideObject)->Arg(25000)->Arg(50000)->Arg(100000)->Arg(200000)->Unit(benchmark::kMillisecond);

// The library's own ordered_json parser, for comparison: its cost grows with the square of
// the key count, so only small objects are measured.
void BM_WideObjectLibraryParser(benchmark::State &state)
{
    const std::string text = benchWideObject(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(Json::parse(text));
    benchReportSize(state, text.size());
}
BENCHMARK(BM_WideObjectLibraryParser)->Arg(25000)->Arg(50000)->Unit(benchmark::kMillisecond);

// Hostile nesting is refused at the limit, without reading the rest.
void BM_HostileNesting(benchmark::State &state)
{
    const std::string text(std::size_t(state.range(0)), '[');
    for (auto _ : state)
        benchmark::DoNotOptimize(parseJsonIn(text));
    benchReportSize(state, text.size());
}
BENCHMARK(BM_HostileNesting)->Arg(100000)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace orvane
