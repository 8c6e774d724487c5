#pragma once

#include "media/video/video_transcode_result.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>
#include <optional>

namespace orvane::media {

// Whether the native encoder is given our bit-rate plan or left at its own defaults.
enum class VideoEncodeMode { withSettings, plain };

// One transcode attempt of the send pipeline; the first is (withSettings, 1920).
struct VideoEncodeAttempt
{
    VideoEncodeMode mode = VideoEncodeMode::withSettings;
    int longEdge = 1920;

    friend bool operator==(const VideoEncodeAttempt &, const VideoEncodeAttempt &) = default;
};

// Why an attempt's output was not sent: none usable, or it failed the check for its bit
// rate or its H.264 level.
enum class VideoTranscodeRetryReason { exportFailed, bitrateOver, levelOver };

struct VideoEncoderSettingPlan
{
    bool setBitrate = false;
    bool setCbr = true;

    friend bool operator==(const VideoEncoderSettingPlan &, const VideoEncoderSettingPlan &) = default;
};

// A transcoded video ready for the send road.
struct VideoSendPayload
{
    QByteArray bytes;
    QString name;
    QString ext;
    qint64 size = 0;
    int width = 0;
    int height = 0;
    int durationSeconds = 0;

    friend bool operator==(const VideoSendPayload &, const VideoSendPayload &) = default;
};

// How one attempt is asked of the transcoder.
struct VideoAttemptRequest
{
    bool applyEncoderSettings = false;
    QString label; // "with_settings" or "plain"
    int longEdge = 1920;
    bool setBitrate = false;
    bool setCbr = false;

    friend bool operator==(const VideoAttemptRequest &, const VideoAttemptRequest &) = default;
};

inline constexpr int kVideoRetryLongEdge = 1280;

VideoEncoderSettingPlan planVideoEncoderSettings(qint64 targetBitrate);

// The attempt after `attempt` failed for `reason`, or none when no further attempt is
// allowed. A pipeline therefore runs at most three attempts.
std::optional<VideoEncodeAttempt> nextVideoEncodeAttempt(const VideoEncodeAttempt &attempt,
                                                         VideoTranscodeRetryReason reason);

// The transcoder's switches for an attempt: the plan applies only with settings.
VideoAttemptRequest videoAttemptRequest(const VideoEncodeAttempt &attempt, const VideoEncoderSettingPlan &plan);

// The check stage of an attempt's output: "transcoded" above 1280 pixels, else
// "transcoded_720p".
QString videoCheckStage(const VideoEncodeAttempt &attempt);

// The payload of a transcoded file; none for empty bytes. The name takes the output's
// extension (trimmed, lower case, "mp4" when empty).
std::optional<VideoSendPayload> payloadFromTranscode(const QString &name, const TranscodedVideo &result,
                                                     const QByteArray &bytes);

} // namespace orvane::media
