/*
 * Holds the decisions of the video send pipeline as plain functions without state or I/O. They
 * settle which encode attempt follows a failure, which switches an attempt hands to the
 * transcoder, which stage name its check gets and how its output becomes a payload.
 */
#include "media/video/video_send_plan.h"

#include "media/media_labels.h"

namespace orvane::media {

VideoEncoderSettingPlan planVideoEncoderSettings(qint64 targetBitrate)
{
    // A target of zero or less leaves setBitrate off, so no rate is asked of the encoder.
    return {.setBitrate = targetBitrate > 0, .setCbr = true};
}

std::optional<VideoEncodeAttempt> nextVideoEncodeAttempt(const VideoEncodeAttempt &attempt,
                                                         VideoTranscodeRetryReason reason)
{
    const bool aboveRetryEdge = attempt.longEdge > kVideoRetryLongEdge;
    // With no usable file the settings are dropped first, at the same size, and only a plain
    // failure shrinks the picture; plain at 1280 has nothing after it.
    if (reason == VideoTranscodeRetryReason::exportFailed) {
        if (attempt.mode == VideoEncodeMode::withSettings)
            return VideoEncodeAttempt{VideoEncodeMode::plain, attempt.longEdge};
        if (aboveRetryEdge)
            return VideoEncodeAttempt{VideoEncodeMode::plain, kVideoRetryLongEdge};
        return std::nullopt;
    }
    // Too dense or too high a level: a smaller picture is the only thing left to try.
    if (aboveRetryEdge)
        return VideoEncodeAttempt{attempt.mode, kVideoRetryLongEdge};
    return std::nullopt;
}

VideoAttemptRequest videoAttemptRequest(const VideoEncodeAttempt &attempt, const VideoEncoderSettingPlan &plan)
{
    const bool withSettings = attempt.mode == VideoEncodeMode::withSettings;
    return {.applyEncoderSettings = withSettings,
            .label = withSettings ? QStringLiteral("with_settings") : QStringLiteral("plain"),
            .longEdge = attempt.longEdge,
            .setBitrate = withSettings && plan.setBitrate,
            .setCbr = withSettings};
}

QString videoCheckStage(const VideoEncodeAttempt &attempt)
{
    // The test is strict, so an attempt at exactly 1280 is named as the 720p stage.
    return attempt.longEdge > kVideoRetryLongEdge ? QStringLiteral("transcoded") : QStringLiteral("transcoded_720p");
}

std::optional<VideoSendPayload> payloadFromTranscode(const QString &name, const TranscodedVideo &result,
                                                     const QByteArray &bytes)
{
    if (bytes.isEmpty())
        return std::nullopt;
    QString ext = result.ext.trimmed().toLower();
    if (ext.isEmpty())
        ext = QStringLiteral("mp4");
    // The size is counted from the bytes themselves, while the dimensions and the duration are the
    // transcoder's own report.
    return VideoSendPayload{.bytes = bytes,
                            .name = replaceExt(name, ext),
                            .ext = ext,
                            .size = bytes.size(),
                            .width = result.width,
                            .height = result.height,
                            .durationSeconds = result.durationSeconds};
}

} // namespace orvane::media
