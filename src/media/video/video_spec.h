#pragma once

#include <QByteArrayView>
#include <QString>
#include <QtGlobal>
#include <optional>

namespace orvane::media {

// Why a transcoded video may not be sent. The names cross the worker boundary as text, so
// the order and spelling stay fixed.
enum class VideoSpecReason { Codec, LongEdge, Bitrate, Level, Container, Duration, Size, Meta };

struct VideoSpecHit
{
    VideoSpecReason reason = VideoSpecReason::Container;
    QString text; // shown to the user unchanged

    bool operator==(const VideoSpecHit &) const = default;
};

QString videoSpecReasonName(VideoSpecReason reason);
std::optional<VideoSpecReason> videoSpecReasonFromName(const QString &name);

inline constexpr int kVideoMaxLongEdge = 1920;
inline constexpr int kVideoMaxH264Level = 41;
inline constexpr qint64 kVideoMaxBitsPerSecond = 5600000;

// The check's answer together with the debug line it owes, so a worker thread can judge and
// the UI thread write the log.
struct VideoSpecVerdict
{
    std::optional<VideoSpecHit> hit;
    QString logLine; // empty when the video passes
};

VideoSpecVerdict judgeTranscodedVideo(QByteArrayView bytes, int durationSeconds, const QString &extension, int width,
                                      int height, qint64 size, const QString &stage);

// Whether a transcoded file may be sent as it is: nothing when it passes. Writes the
// rejection to the debug log. `stage` tags the log line ("transcoded", "transcoded_720p").
std::optional<VideoSpecHit> checkTranscodedVideo(QByteArrayView bytes, int durationSeconds, const QString &extension,
                                                 int width, int height, qint64 size, const QString &stage);

// The size × 8 / duration estimate, rounded up; 4,000,001 when either is missing.
qint64 estimateVideoBitrate(qint64 size, int durationSeconds);

} // namespace orvane::media
