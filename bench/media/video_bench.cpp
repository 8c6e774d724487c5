// Videos as the send road meets them. A minute of 1080p at about 13.5 Mbit/s (about 100 MB),
// made once from ffmpeg's test source: its probe (duration and frame size, read in a worker),
// and its transcode for sending through the desktop transcoder (an ffmpeg child) under the
// send road's settings, against the road's three-minute bound; and its poster picture. Memory: the resident set's
// growth during the probe, which must not follow the file's size.
#include "../support/process_memory.h"
#include "core/base/private_temp.h"
#include "media/av/av_probe.h"
#include "media/video/video_poster.h"
#include "media/video/video_temp_files.h"
#include "media/video/video_transcode.h"
#include "media/video/video_transcoder.h"
#include "media_bench_support.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <benchmark/benchmark.h>
#include <algorithm>

namespace orvane::media {
namespace {

// The minute of 1080p, made on first use; empty when ffmpeg is missing or fails.
const QString &hundredMegabyteClip()
{
    static QTemporaryDir folder;
    static const QString path = [] {
        const QString ffmpeg = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
        if (ffmpeg.isEmpty() || !folder.isValid())
            return QString();
        const QString out = folder.filePath(QStringLiteral("minute-1080p.mp4"));
        QProcess p;
        p.start(ffmpeg, {QStringLiteral("-nostdin"), QStringLiteral("-loglevel"), QStringLiteral("error"),
                         QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                         QStringLiteral("testsrc2=size=1920x1080:rate=30:duration=60"), QStringLiteral("-f"),
                         QStringLiteral("lavfi"), QStringLiteral("-i"), QStringLiteral("sine=duration=60"),
                         QStringLiteral("-shortest"), QStringLiteral("-c:v"), QStringLiteral("mpeg4"),
                         QStringLiteral("-b:v"), QStringLiteral("13500k"), QStringLiteral("-c:a"),
                         QStringLiteral("aac"), QStringLiteral("-y"), out});
        return p.waitForFinished(15 * 60 * 1000) && p.exitCode() == 0 ? out : QString();
    }();
    return path;
}

// Runs `step` once per iteration on the minute of 1080p and reports its longest time under
// `name` and the largest growth of the resident set; false when the clip cannot be made.
template<typename Step>
bool timeOnTheClip(benchmark::State &state, const char *name, Step step)
{
    bench::benchApp();
    const QString clip = hundredMegabyteClip();
    if (clip.isEmpty()) {
        state.SkipWithError("ffmpeg cannot make the clip");
        return false;
    }
    double longestMs = 0;
    qint64 growthKiB = 0;
    for (auto _ : state) {
        const qint64 before = ::orvane::bench::processStatusKiB("VmRSS:");
        QElapsedTimer watch;
        watch.start();
        step(clip);
        longestMs = std::max(longestMs, double(watch.nsecsElapsed()) / 1e6);
        growthKiB = std::max(growthKiB, ::orvane::bench::processStatusKiB("VmRSS:") - before);
    }
    state.counters["file_MB"] = double(QFileInfo(clip).size()) / 1e6;
    state.counters[name] = longestMs;
    state.counters["rss_growth_KiB"] = double(growthKiB);
    return true;
}

void BM_ProbeAHundredMegabyteVideo(benchmark::State &state)
{
    AvProbeResult probed;
    const bool ran = timeOnTheClip(state, "probe_max_ms", [&probed](const QString &clip) {
        probed = bench::benchRun(probeVideoAtPath(QStringLiteral("minute.mp4"), clip));
    });
    if (ran && (probed.durationSeconds != 60 || probed.width != 1920))
        state.SkipWithError("the probe does not read the minute back");
}
BENCHMARK(BM_ProbeAHundredMegabyteVideo)->Unit(benchmark::kMillisecond)->Iterations(5);

// The poster of the same file at the size the chat's bubbles ask for.
void BM_PosterFrameOfAHundredMegabyteVideo(benchmark::State &state)
{
    QImage poster;
    const bool ran = timeOnTheClip(state, "poster_max_ms",
                                   [&poster](const QString &clip) { poster = videoPosterFrame(clip, QSize(800, 800)); });
    state.counters["poster_w"] = poster.width();
    if (ran && poster.isNull())
        state.SkipWithError("no poster");
}
BENCHMARK(BM_PosterFrameOfAHundredMegabyteVideo)->Unit(benchmark::kMillisecond)->Iterations(5);

// One transcode attempt as the send road makes its first: our bit-rate plan at 1920.
void BM_TranscodeAMinuteOf1080pForSending(benchmark::State &state)
{
    bench::benchApp();
    const QString clip = hundredMegabyteClip();
    if (clip.isEmpty()) {
        state.SkipWithError("ffmpeg cannot make the clip");
        return;
    }
    DesktopVideoChannel channel;
    double seconds = 0;
    qint64 outBytes = 0;
    for (auto _ : state) {
        QElapsedTimer watch;
        watch.start();
        const TranscodedVideo out = bench::benchRun(transcodeVideoForSend(
            channel, clip, true, QStringLiteral("with_settings"), 60, 1920, true, true));
        seconds = double(watch.elapsed()) / 1000;
        outBytes = QFileInfo(out.outputPath).size();
        deleteVideoTemp(out.outputPath);
    }
    state.counters["transcode_s"] = seconds;
    state.counters["bound_s"] = 180;
    state.counters["out_MB"] = double(outBytes) / 1e6;
    state.counters["threads"] = double(QThread::idealThreadCount());
}
BENCHMARK(BM_TranscodeAMinuteOf1080pForSending)->Unit(benchmark::kSecond)->Iterations(1);

} // namespace
} // namespace orvane::media
