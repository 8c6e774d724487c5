/*
 * Judges a finished video against the sending limits and reports the first one it breaks. The bit
 * rate is estimated from size and duration up front, because rejections for other reasons log it
 * too. The checks then run from container to bit rate, and a failure yields both a hit with the
 * user text and a log line. Judging only builds this verdict; checkTranscodedVideo() writes the
 * line and passes on the hit.
 */
#include "media/video/video_spec.h"

#include "core/base/debug_log.h"
#include "media/media_limits.h"
#include "media/video/mp4_tracks.h"

#include <array>
#include <limits>

namespace orvane::media {
namespace {

// The position is the enum's value: both name functions index this table by it, so the order must
// match VideoSpecReason.
constexpr std::array<const char *, 8> kVideoSpecReasonNames = {"codec",     "longEdge", "bitrate", "level",
                                                               "container", "duration", "size",    "meta"};

// Stands in for the bitrate when size or duration is unknown: just above the nominal rate.
constexpr qint64 kUnknownBitrate = 4000001;

// A rate of 5600001 is shown as 5.60Mbps, so the exact bps beside it tells it apart from 5600000.
QString videoRejectLine(VideoSpecReason reason, qint64 bitrate, const QString &stage)
{
    return QStringLiteral("video_reject reason=") + videoSpecReasonName(reason) + QStringLiteral(" bitrate=")
        + QString::number(double(bitrate) / 1000000.0, 'f', 2) + QStringLiteral("Mbps bps=") + QString::number(bitrate)
        + QStringLiteral(" cap=5.6Mbps nominal=4.0Mbps stage=") + stage;
}

VideoSpecReason videoSpecReasonOfLimit(MediaLimitReason reason)
{
    switch (reason) {
    case MediaLimitReason::Size: return VideoSpecReason::Size;
    case MediaLimitReason::Duration: return VideoSpecReason::Duration;
    case MediaLimitReason::MissingMeta: break;
    }
    return VideoSpecReason::Meta;
}

VideoSpecVerdict videoRejected(VideoSpecReason reason, QString text, qint64 bitrate, const QString &stage)
{
    return {VideoSpecHit{reason, std::move(text)}, videoRejectLine(reason, bitrate, stage)};
}

} // namespace

QString videoSpecReasonName(VideoSpecReason reason)
{
    return QString::fromLatin1(kVideoSpecReasonNames[std::size_t(reason)]);
}

std::optional<VideoSpecReason> videoSpecReasonFromName(const QString &name)
{
    for (std::size_t i = 0; i < kVideoSpecReasonNames.size(); ++i)
        if (name == QLatin1String(kVideoSpecReasonNames[i]))
            return VideoSpecReason(i);
    return std::nullopt;
}

qint64 estimateVideoBitrate(qint64 size, int durationSeconds)
{
    if (size < 1 || durationSeconds < 1)
        return kUnknownBitrate;
    // Split so that size × 8 cannot overflow for any size a caller may pass.
    const qint64 whole = size / durationSeconds;
    // The remainder is rounded up: 10 bytes over 3 seconds give 3 whole and 1 left, so 24 + (8 +
    // 2) / 3 = 27, where the exact rate is 26.67.
    const qint64 rest = size % durationSeconds;
    // The remainder adds at most 8, so this margin keeps the sum below from overflowing; a larger
    // rate is reported as the maximum.
    if (whole > std::numeric_limits<qint64>::max() / 8 - 8)
        return std::numeric_limits<qint64>::max();
    return whole * 8 + (rest * 8 + durationSeconds - 1) / durationSeconds;
}

VideoSpecVerdict judgeTranscodedVideo(QByteArrayView bytes, int durationSeconds, const QString &extension, int width,
                                      int height, qint64 size, const QString &stage)
{
    const qint64 bitrate = estimateVideoBitrate(size, durationSeconds);
    // The order decides which reason wins: prepareVideoForSend() retries only level and bit rate
    // hits, so the limits that end the run are tested before them.
    if (extension.toLower() != QLatin1String("mp4"))
        return videoRejected(VideoSpecReason::Container, QStringLiteral("视频须为 MP4"), bitrate, stage);
    if (const auto limit = checkAvPreflight(QStringLiteral("video"), size, durationSeconds, width, height))
        return videoRejected(videoSpecReasonOfLimit(limit->reason), limit->message(), bitrate, stage);
    if (qMax(width, height) > kVideoMaxLongEdge)
        return videoRejected(VideoSpecReason::LongEdge, QStringLiteral("视频分辨率超出上限（长边 ≤ 1920）"), bitrate,
                             stage);
    // The level is compared only when the tracks can be read and hold an AVC one; otherwise the
    // bit rate is the next test.
    if (bytes.size() >= 16) {
        const auto tracks = readMp4Tracks(bytes);
        if (tracks && tracks->avc && tracks->avc->level > kVideoMaxH264Level) {
            const QString label = formatH264Level(tracks->avc->level);
            // Built by hand because its log line carries the level in place of the bit rate.
            return {VideoSpecHit{VideoSpecReason::Level,
                                 QStringLiteral("成片编码档位过高（level ") + label + QStringLiteral("），已尝试 720p")},
                    QStringLiteral("video_reject reason=level level=") + label + QStringLiteral(" cap=4.1 stage=")
                        + stage};
        }
    }
    if (bitrate > kVideoMaxBitsPerSecond)
        return videoRejected(VideoSpecReason::Bitrate, QStringLiteral("视频码率超出上限（≤ 5.6 Mbps）"), bitrate, stage);
    return {};
}

std::optional<VideoSpecHit> checkTranscodedVideo(QByteArrayView bytes, int durationSeconds, const QString &extension,
                                                 int width, int height, qint64 size, const QString &stage)
{
    VideoSpecVerdict verdict = judgeTranscodedVideo(bytes, durationSeconds, extension, width, height, size, stage);
    // An accepted video has an empty log line, so nothing is logged for it.
    if (!verdict.logLine.isEmpty())
        debugLog(verdict.logLine);
    return verdict.hit;
}

} // namespace orvane::media
