#include "media/av/av_probe.h"

#include "media/av/av_logging.h"
#include "media/av/av_probe_detail.h"
#include "media/av/av_temp_files.h"
#include "media/ffmpeg_demuxers.h"
#include "media/media_workers.h"

#include <QCoro/QCoroFuture>
#include <QFile>
#include <QFileInfo>
#include <QtConcurrent/QtConcurrentRun>
#include <atomic>

#include "media/av/av_api.h"

namespace orvane::media {

namespace detail {
// Each entry is a demuxer name or one of its aliases (libavformat matches them in full): the
// transcoder's video containers, then audio ones.
const QByteArray &avFormatWhitelist()
{
    static const QByteArray list =
        QByteArray(kFfmpegVideoDemuxers) + QByteArrayLiteral(",mp3,aac,wav,flac,amr,amrnb,amrwb,aiff,caf");
    return list;
}
const char *const kAvProtocolWhitelist = "file";
} // namespace detail

namespace {

// Shared by the probe's coroutine and its worker: the time limit sets `stop`, which the
// worker's libavformat reads through its interrupt callback, so a stuck probe ends.
struct ProbeRun
{
    std::atomic<bool> stop{false};
    std::atomic<bool> timedOut{false};
};

struct ProbeOutcome
{
    std::optional<AvProbeResult> result;
    QString error;
};

int probeInterrupted(void *opaque)
{
    return static_cast<ProbeRun *>(opaque)->stop.load(std::memory_order_relaxed) ? 1 : 0;
}

QString avErrorText(int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    avApi().av_strerror(code, text, sizeof text);
    return QString::fromUtf8(text);
}

qint64 durationMicrosOf(const AVFormatContext *ctx)
{
    if (ctx->duration != AV_NOPTS_VALUE && ctx->duration > 0)
        return ctx->duration;
    qint64 longest = 0;
    for (unsigned i = 0; i < ctx->nb_streams; ++i) {
        const AVStream *stream = ctx->streams[i];
        if (stream->duration != AV_NOPTS_VALUE && stream->duration > 0)
            longest = std::max<qint64>(longest, avApi().av_rescale_q(stream->duration, stream->time_base, AVRational{1, 1000000}));
    }
    return longest;
}

// Runs in a worker thread; touches nothing but its arguments.
ProbeOutcome probeFileNow(const QString &path, bool waitAtEnd, const std::shared_ptr<ProbeRun> &run)
{
    if (!avAvailable())
        return {std::nullopt, QStringLiteral("FFmpeg is not installed")};
    AVFormatContext *ctx = avApi().avformat_alloc_context();
    if (!ctx)
        return {std::nullopt, QStringLiteral("out of memory")};
    ctx->interrupt_callback = AVIOInterruptCB{&probeInterrupted, run.get()};
    AVDictionary *options = nullptr;
    // A crafted file must not make libavformat open anything but itself: local files only,
    // and only demuxers that never open further files.
    avApi().av_dict_set(&options, "protocol_whitelist", detail::kAvProtocolWhitelist, 0);
    avApi().av_dict_set(&options, "format_whitelist", detail::avFormatWhitelist().constData(), 0);
    if (waitAtEnd)
        avApi().av_dict_set(&options, "follow", "1", 0);
    // "file:" keeps a path with a colon from naming a protocol.
    const QByteArray url = QByteArrayLiteral("file:") + QFile::encodeName(path);
    int code = avApi().avformat_open_input(&ctx, url.constData(), nullptr, &options); // frees ctx on failure
    avApi().av_dict_free(&options);
    if (code < 0)
        return {std::nullopt, avErrorText(code)};
    code = avApi().avformat_find_stream_info(ctx, nullptr);
    ProbeOutcome outcome;
    if (code < 0 || run->stop.load()) {
        outcome.error = avErrorText(code < 0 ? code : AVERROR_EXIT);
    } else {
        bool media = false;
        AvProbeResult result;
        for (unsigned i = 0; i < ctx->nb_streams; ++i) {
            const AVStream *stream = ctx->streams[i];
            const AVMediaType type = stream->codecpar->codec_type;
            if (type == AVMEDIA_TYPE_AUDIO)
                media = true;
            // Cover art is stored as a video stream of one picture: not a picture of the clip.
            if (type != AVMEDIA_TYPE_VIDEO || (stream->disposition & AV_DISPOSITION_ATTACHED_PIC))
                continue;
            media = true;
            if (result.width == 0 && result.height == 0) {
                result.width = std::max(0, stream->codecpar->width);
                result.height = std::max(0, stream->codecpar->height);
            }
        }
        result.durationSeconds = durationSecondsOf(std::chrono::microseconds(durationMicrosOf(ctx)));
        if (media)
            outcome.result = result;
        else
            outcome.error = QStringLiteral("no audio or video");
    }
    avApi().avformat_close_input(&ctx);
    return outcome;
}

ProbeOutcome probeBytesNow(const QByteArray &bytes, const QString &ext, const detail::AvProbeSettings &settings,
                           const std::shared_ptr<ProbeRun> &run)
{
    std::unique_ptr<QFile> file = createPrivateAvFile(QStringLiteral("orvane_av_"), QLatin1Char('.') + ext);
    if (!file)
        return {std::nullopt, QStringLiteral("no temporary file")};
    const QString path = file->fileName();
    const bool written = file->write(bytes) == bytes.size() && file->flush();
    file->close();
    ProbeOutcome outcome;
    if (!written) {
        outcome.error = QStringLiteral("temporary file not written");
    } else {
        if (settings.tempFileMade)
            settings.tempFileMade(path);
        outcome = probeFileNow(path, settings.waitAtEnd, run);
    }
    QFile::remove(path); // a failure to delete leaves the file behind; nothing retries
    return outcome;
}

// Awaits the worker, with the limit armed on the injected timers; the worker is always
// awaited to its end, never abandoned.
QCoro::Task<AvProbeResult> awaitProbe(QFuture<ProbeOutcome> future, std::shared_ptr<ProbeRun> run,
                                      std::unique_ptr<Timer> limit)
{
    ProbeOutcome outcome = co_await future;
    limit->stop();
    if (run->timedOut.load())
        throw TimeoutException(QStringLiteral("media probe past its limit"));
    if (!outcome.result)
        throw AvProbeError(outcome.error);
    co_return *outcome.result;
}

std::unique_ptr<Timer> armLimit(const detail::AvProbeSettings &settings, const std::shared_ptr<ProbeRun> &run)
{
    TimerSource &timers = settings.timers ? *settings.timers : systemTimers();
    std::weak_ptr<ProbeRun> weak = run;
    auto timer = timers.createTimer([weak] {
        if (auto alive = weak.lock()) {
            alive->timedOut.store(true);
            alive->stop.store(true);
        }
    });
    timer->start(settings.limit);
    return timer;
}

} // namespace

int durationSecondsOf(std::chrono::microseconds duration)
{
    const qint64 ms = duration.count() / 1000; // toward zero
    if (ms < 1)
        return 0;
    return static_cast<int>(std::max<qint64>(1, (ms + 500) / 1000));
}

namespace detail {

QCoro::Task<AvProbeResult> probeAvBytesWith(QByteArray bytes, QString name, AvProbeSettings settings)
{
    quietLibavLogs();
    auto run = std::make_shared<ProbeRun>();
    auto limit = armLimit(settings, run);
    noteWorkerStarted(QStringLiteral("probeAvBytes"));
    QFuture<ProbeOutcome> future = QtConcurrent::run(&probeBytesNow, bytes, avProbeTempExt(name), settings, run);
    return awaitProbe(std::move(future), std::move(run), std::move(limit));
}

QCoro::Task<AvProbeResult> probeAvFileWith(QString path, AvProbeSettings settings)
{
    quietLibavLogs();
    auto run = std::make_shared<ProbeRun>();
    auto limit = armLimit(settings, run);
    noteWorkerStarted(QStringLiteral("probeVideoAtPath"));
    QFuture<ProbeOutcome> future = QtConcurrent::run(&probeFileNow, path, settings.waitAtEnd, run);
    return awaitProbe(std::move(future), std::move(run), std::move(limit));
}

} // namespace detail

QCoro::Task<AvProbeResult> probeAvBytes(QByteArray bytes, QString name, TimerSource *timers)
{
    return detail::probeAvBytesWith(std::move(bytes), std::move(name), detail::AvProbeSettings{timers});
}

QCoro::Task<AvProbeResult> probeVideoAtPath(QString name, QString path, TimerSource *timers)
{
    const QFileInfo info(path);
    if (name.trimmed().isEmpty() || path.isEmpty() || !info.isFile() || info.size() <= 0) {
        // A plain function returning a task: fail through the task, as the caller awaits it.
        return []() -> QCoro::Task<AvProbeResult> {
            throw StateError(QStringLiteral("无法读取时长"));
            co_return AvProbeResult{};
        }();
    }
    return detail::probeAvFileWith(std::move(path), detail::AvProbeSettings{timers});
}

} // namespace orvane::media
