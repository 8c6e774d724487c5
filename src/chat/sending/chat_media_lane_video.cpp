/*
 * Makes a video ready for sending: it is staged, probed, checked, transcoded under a time bound
 * and passed to sendMedia. Each video has an entry in videoJobs_ under its client id, with a
 * serial that tells one run from a later run of the same id. Cancelling removes the entry, and the
 * coroutine notices at its next videoJobLive check and stops quietly. Code that resumes from a
 * co_await must therefore test self and then the serial before it changes the lane.
 */
#include "chat/sending/chat_media_lane.h"

#include "chat/sending/chat_lane_names.h"
#include "core/async/deadline.h"
#include "core/async/sleep.h"
#include "core/base/debug_log.h"
#include "core/base/time_source.h"
#include "core/records/message_body.h"
#include "core/transport/errors.h"
#include "media/av/av_probe.h"
#include "media/host_channel.h"
#include "media/media_limits.h"
#include "media/pictures/image_compress.h"
#include "media/video/video_prepare.h"
#include "media/video/video_temp_files.h"
#include "media/video/video_transcode.h"

#include <QPointer>
#include <chrono>

namespace orvane {

const QString ChatMediaLane::kVideoProcessingText = QStringLiteral("正在处理视频…");

namespace {

// The longest a video may take to be made ready before the user is told to pick another.
constexpr std::chrono::seconds kVideoPrepareLimit{180};

// A channel set in the context wins; otherwise the desktop's shared one is used.
media::HostChannel &videoChannelOf(const ChatSendContext &context)
{
    return context.videoChannel ? *context.videoChannel : media::desktopVideoChannel();
}

// A name without an extension counts as mp4, the same default sendPickedAv uses for a video.
QString videoExtOf(const QString &name)
{
    const QString ext = chatLaneExtensionOf(name);
    return ext.isEmpty() ? QStringLiteral("mp4") : ext;
}

// The transcode of one job under the bound: when the bound runs out, that job's transcode is
// cancelled (the pipeline then cleans up after itself) and the user is told it took too long.
QCoro::Task<media::VideoSendPayload> prepareWithinBound(media::HostChannel *channel, TimerSource *timers,
                                                        QByteArray bytes, int durationSeconds, QString name,
                                                        QString path, QString job)
{
    auto prepare = media::prepareVideoForSend(*channel, std::move(bytes), durationSeconds, name, path, job);
    bool timedOut = false;
    try {
        auto bounded = withTimeout(std::move(prepare), kVideoPrepareLimit, QStringLiteral("video prepare"),
                                   timers ? *timers : systemTimers());
        co_return co_await bounded;
    } catch (const TimeoutException &error) {
        // The transcoder's own timeout and our bound read alike; only ours still runs.
        timedOut = error.message() == QLatin1String("video prepare");
        if (!timedOut)
            throw;
    }
    // Done after the handler because C++ allows no co_await inside a catch block. The job name is
    // the client id, so other videos' transcodes go on.
    auto cancel = media::cancelVideoTranscode(*channel, job);
    co_await cancel;
    // Thrown with the text for the user; transcodeThenSend catches this type and shows the timeout
    // notice.
    throw TimeoutException(QString::fromUtf16(media::kVideoProcessTimeoutText));
}

} // namespace

// Starting a job under an id that already has one replaces the entry. If serial 3 is replaced by
// 4, the coroutine that holds 3 finds itself no longer live and leaves the new job alone.
quint64 ChatMediaLane::beginVideoJob(const QString &clientId, const QString &path)
{
    VideoJob job;
    job.serial = ++nextVideoSerial_;
    job.heldPath = path;
    videoJobs_.insert(clientId, job);
    copies_.prepare(clientId);
    return job.serial;
}

// The id alone is not enough, since a retry can reuse it while an older coroutine is still
// suspended.
bool ChatMediaLane::videoJobLive(const QString &clientId, quint64 serial) const
{
    const auto it = videoJobs_.constFind(clientId);
    return it != videoJobs_.constEnd() && it->serial == serial;
}

// Does nothing for an outdated serial, so a late coroutine cannot end the job that replaced its
// own.
void ChatMediaLane::releaseVideoJob(const QString &clientId, quint64 serial)
{
    if (videoJobLive(clientId, serial))
        videoJobs_.remove(clientId);
}

void ChatMediaLane::dropVideoJob(const QString &clientId, quint64 serial)
{
    if (!videoJobLive(clientId, serial))
        return;
    // The entry is taken out as a copy, so inUse and the path can still be read once the job has
    // ended.
    const VideoJob job = videoJobs_.take(clientId);
    if (!job.inUse)
        media::deleteVideoTemp(job.heldPath);
}

bool ChatMediaLane::cancelVideoJob(const QString &clientId)
{
    const auto it = videoJobs_.constFind(clientId);
    if (it == videoJobs_.constEnd())
        return false;
    // Copied because erase invalidates the iterator, and the path is still needed below. With the
    // entry gone, the suspended coroutine of this job stops at its next check without a notice.
    const VideoJob job = *it;
    videoJobs_.erase(it);
    if (!job.inUse)
        media::deleteVideoTemp(job.heldPath);
    // The channel is the process's and outlives this lane; the cancel needs no answer.
    media::cancelVideoTranscode(videoChannelOf(context_), clientId);
    drop(clientId);
    return true;
}

// Only positive probe values are set. sendVideoFromPath passes an empty probe for the first
// bubble, and transcodeThenSend builds it again with the real one, so a clip probed as 1280 by 720
// and 9 seconds gains these values on the second staging.
ChatMessage ChatMediaLane::processingBubble(const ChatSendContext &context, const QString &clientId,
                                            const QString &name, qint64 size, const media::AvProbeResult &probe) const
{
    ChatMessage bubble = outgoingBase(context, clientId, QStringLiteral("video"));
    bubble.body = mediaBodyPlaceholder(QStringLiteral("video"), chatLaneFileNamePart(name));
    ChatMedia media;
    media.name = chatLaneFileNamePart(name);
    media.size = size;
    media.ext = videoExtOf(name);
    if (probe.width > 0)
        media.width = probe.width;
    if (probe.height > 0)
        media.height = probe.height;
    if (probe.durationSeconds > 0)
        media.dur = probe.durationSeconds;
    bubble.media = media;
    bubble.uploadProgress = 0.0;
    bubble.videoProcessing = true;
    return bubble;
}

QCoro::Task<void> ChatMediaLane::sendVideoFromPath(QString name, QString path, qint64 size,
                                                   std::optional<QString> reuseId)
{
    // Returns before a job or a bubble exists, so there is nothing to undo.
    if (path.trimmed().isEmpty() || size < 1)
        co_return;
    QPointer<ChatMediaLane> self(this);
    const ChatSendContext context = context_;
    const QString clientId = reuseId.value_or(newChatClientId());
    // The job is entered before the bubble is staged, so a cancel from the painted bubble finds
    // it.
    const quint64 serial = beginVideoJob(clientId, path);

    stage(processingBubble(context, clientId, name, size, {}));
    auto paint = context.paintSoon ? context.paintSoon() : sleepFor(systemTimers(), std::chrono::milliseconds(0));
    co_await paint;
    if (!self || !videoJobLive(clientId, serial))
        co_return;

    media::AvProbeResult probe;
    try {
        auto probing = context.probeVideoPath ? context.probeVideoPath(name, path)
                                              : media::probeVideoAtPath(name, path, context.timers);
        probe = co_await probing;
    } catch (...) {
        // After a cancel the bubble is already gone, and the error that follows is not shown.
        if (self && videoJobLive(clientId, serial)) {
            dropVideoJob(clientId, serial);
            drop(clientId);
            Q_EMIT notice(QStringLiteral("无法读取时长"));
        }
        co_return;
    }
    if (!self || !videoJobLive(clientId, serial))
        co_return;
    if (const auto hit = media::checkAvPreflight(QStringLiteral("video"), size, probe.durationSeconds, probe.width,
                                                 probe.height)) {
        // The job must end before the notice goes out; unlike in sendPickedAv it holds a path, so
        // it is dropped and not just released.
        dropVideoJob(clientId, serial);
        drop(clientId);
        Q_EMIT notice(hit->message());
        co_return;
    }
    // The bytes are empty here: the transcode works from the path.
    auto send = transcodeThenSend(serial, name, probe, clientId, size, QByteArray(), path);
    co_await send;
}

QCoro::Task<void> ChatMediaLane::transcodeThenSend(quint64 serial, QString name, media::AvProbeResult probe,
                                                   QString clientId, qint64 size, QByteArray bytes, QString path)
{
    QPointer<ChatMediaLane> self(this);
    const ChatSendContext context = context_;
    // Staged again under the same id, now with the probed frame size and duration.
    stage(processingBubble(context, clientId, name, size, probe));
    auto paint = context.paintSoon ? context.paintSoon() : sleepFor(systemTimers(), std::chrono::milliseconds(0));
    co_await paint;
    if (!self || !videoJobLive(clientId, serial)) {
        if (self)
            releaseVideoJob(clientId, serial);
        co_return;
    }
    // From here cancelVideoJob and dropVideoJob leave the file to the transcoder. The index
    // operator would insert a missing entry, but the live check above has just found it, and
    // nothing suspends in between. A video held in memory has no file to mark.
    if (!path.isEmpty())
        videoJobs_[clientId].inUse = true;

    media::VideoSendPayload payload;
    try {
        auto prepare = prepareWithinBound(&videoChannelOf(context), context.timers, std::move(bytes),
                                          probe.durationSeconds, name, path, clientId);
        payload = co_await prepare;
    } catch (const media::VideoTranscodeCancelled &) {
        // A cancel reported by the transcoder while the job is still live clears the bubble
        // without a notice. After cancelVideoJob the entry is already gone and nothing is left to
        // do.
        if (self && videoJobLive(clientId, serial)) {
            releaseVideoJob(clientId, serial);
            drop(clientId);
        }
        co_return;
    } catch (...) {
        if (!self || !videoJobLive(clientId, serial))
            co_return;
        releaseVideoJob(clientId, serial);
        drop(clientId);
        QString text = QString::fromUtf16(media::kVideoProcessFailedText);
        try {
            // Rethrown to pick the text by type: a timeout gets its own, a StateError shows its
            // message unless that is blank, and anything else keeps the general failure text.
            throw;
        } catch (const TimeoutException &) {
            text = QString::fromUtf16(media::kVideoProcessTimeoutText);
        } catch (const StateError &error) {
            if (!error.message().trimmed().isEmpty())
                text = error.message();
        } catch (...) {
        }
        Q_EMIT notice(text);
        co_return;
    }
    if (!self || !videoJobLive(clientId, serial))
        co_return;
    // The job ends before the upload starts, so from here cancelVideoJob returns false for this
    // id.
    releaseVideoJob(clientId, serial);

    media::CompressedImage out;
    // Bytes, frame size, extension and duration are taken from the prepared payload, not from the
    // probe of the picked file.
    out.bytes = payload.bytes;
    out.width = payload.width;
    out.height = payload.height;
    out.ext = payload.ext;
    out.name = payload.name;
    ChatMediaSendOptions options;
    options.reuseId = clientId;
    options.durationSeconds = payload.durationSeconds;
    auto send = sendMedia(payload.bytes, out, QStringLiteral("video"), options);
    co_await send;
}

} // namespace orvane
