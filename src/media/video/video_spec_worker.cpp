/*
 * Checks a transcoded video without holding up the calling thread on large input. Up to
 * kWorkerAboveBytes the check runs in place; above that the bytes move into a message, a pool
 * thread judges them, and the answer comes back as plain texts. The log line travels with the
 * answer and is written once the coroutine resumes, so the worker itself logs nothing.
 */
#include "media/video/video_spec_worker.h"

#include "core/async/sleep.h"
#include "core/base/debug_log.h"
#include "core/base/time_source.h"
#include "media/media_workers.h"

#include <QCoro/QCoroFuture>
#include <QtConcurrent/QtConcurrentRun>
#include <chrono>

namespace orvane::media {
namespace {

// Started outside the coroutine so the worker holds its own copy of the message.
QFuture<std::optional<TranscodedCheckAnswer>> transcodedCheckInWorker(TranscodedCheckMsg msg)
{
    noteWorkerStarted(QStringLiteral("checkTranscodedVideo"));
    return QtConcurrent::run(&transcodedVideoCheckEntry, std::move(msg));
}

std::optional<VideoSpecHit> hitOffMain(const std::optional<TranscodedCheckAnswer> &answer)
{
    // No answer means the video passed, so there is nothing to log or report.
    if (!answer)
        return std::nullopt;
    if (!answer->logLine.isEmpty())
        debugLog(answer->logLine);
    // Both sides share one list of names, so the lookup cannot miss.
    return VideoSpecHit{videoSpecReasonFromName(answer->reasonName).value_or(VideoSpecReason::Codec), answer->text};
}

} // namespace

std::optional<TranscodedCheckAnswer> transcodedVideoCheckEntry(const TranscodedCheckMsg &msg)
{
    const VideoSpecVerdict verdict =
        judgeTranscodedVideo(msg.bytes, msg.duration, msg.extension, msg.width, msg.height, msg.size, msg.stage);
    if (!verdict.hit)
        return std::nullopt;
    // The reason leaves as its name, and hitOffMain turns it back into the enum.
    return TranscodedCheckAnswer{videoSpecReasonName(verdict.hit->reason), verdict.hit->text, verdict.logLine};
}

QCoro::Task<std::optional<VideoSpecHit>> checkTranscodedVideoOffMain(QByteArray bytes, int durationSeconds,
                                                                     QString extension, int width, int height,
                                                                     qint64 size, QString stage)
{
    if (bytes.size() <= kWorkerAboveBytes) {
        // This call writes its own log line, unlike the worker path, where hitOffMain does it.
        const auto hit = checkTranscodedVideo(bytes, durationSeconds, extension, width, height, size, stage);
        // Callers see one timing whichever way the check ran.
        co_await sleepFor(systemTimers(), std::chrono::milliseconds(0));
        co_return hit;
    }
    // The bytes are moved to avoid a second copy of a large video, so `bytes` must not be read
    // after this.
    auto future = transcodedCheckInWorker(
        TranscodedCheckMsg{width, height, size, durationSeconds, extension, stage, std::move(bytes)});
    const std::optional<TranscodedCheckAnswer> answer = co_await future;
    co_return hitOffMain(answer);
}

} // namespace orvane::media
