/*
 * Checks outgoing media against the send limits and words the failures. A check returns nothing
 * when the item passes, else a hit whose kind, size, limit and reason are all that message()
 * needs. Voice clips and videos belong in checkAvPreflight, because checkMediaLimit would measure
 * them as images. The read ceilings come from the same constants as the send checks, so changing a
 * constant moves both.
 */
#include "media/media_limits.h"

#include "media/media_labels.h"

namespace orvane::media {

QString MediaLimitHit::message() const
{
    // The figures in these fixed texts are not taken from the constants, so a changed limit must
    // be changed here too.
    if (reason == MediaLimitReason::Duration)
        return QStringLiteral("时长超出上限（audio ≤ 60s / video ≤ 300s）");
    if (reason == MediaLimitReason::MissingMeta)
        return kind == QLatin1String("audio") ? QStringLiteral("audio 须带 dur（秒）")
                                              : QStringLiteral("video 须带 dur/width/height");
    if (kind == QLatin1String("file") && size > limit)
        return QStringLiteral("文件过大（>100MB）");
    // A kind that is not named below keeps the picture noun, in line with checkMediaLimit, which
    // treats such kinds as images.
    QString noun = QStringLiteral("图片");
    if (kind == QLatin1String("file"))
        noun = QStringLiteral("文件");
    else if (kind == QLatin1String("audio"))
        noun = QStringLiteral("音频");
    else if (kind == QLatin1String("video"))
        noun = QStringLiteral("视频");
    return noun + QStringLiteral("过大（实际 ") + formatByteSize(size) + QStringLiteral("，上限 ")
        + formatByteSize(limit) + QStringLiteral("）。");
}

std::optional<MediaLimitHit> checkMediaLimit(const QString &kind, qint64 size, bool original)
{
    if (kind == QLatin1String("file")) {
        if (size < 1 || size > kFileMaxBytes)
            return MediaLimitHit{QStringLiteral("file"), size, kFileMaxBytes, MediaLimitReason::Size};
        return std::nullopt;
    }
    const qint64 limit = original ? kOriginalImageMaxBytes : kCompressedImageMaxBytes;
    // A 40 MiB picture passes when it is still to be compressed, since only the result must fit 5
    // MiB.
    if (size < 1 || (original && size > limit))
        return MediaLimitHit{QStringLiteral("image"), size, limit, MediaLimitReason::Size};
    return std::nullopt;
}

std::optional<MediaLimitHit> checkCompressedImageLimit(qint64 size)
{
    if (size >= 1 && size <= kCompressedImageMaxBytes)
        return std::nullopt;
    return MediaLimitHit{QStringLiteral("image"), size, kCompressedImageMaxBytes, MediaLimitReason::Size};
}

std::optional<MediaLimitHit> checkAvPreflight(const QString &kind, qint64 size, int dur, int width, int height)
{
    const bool audio = kind == QLatin1String("audio");
    // Other kinds pass without being measured, so a pass here says nothing about a file or an
    // image.
    if (!audio && kind != QLatin1String("video"))
        return std::nullopt;
    const qint64 limit = audio ? kAudioMaxBytes : kVideoMaxBytes;
    if (size < 1 || size > limit)
        return MediaLimitHit{kind, size, limit, MediaLimitReason::Size};
    if (dur < 1)
        return MediaLimitHit{kind, size, limit, MediaLimitReason::MissingMeta};
    // The order of the tests decides the reason: a 400 s video without a width reports Duration, a
    // 90 s one MissingMeta.
    if (dur > (audio ? kAudioMaxSeconds : kVideoMaxSeconds))
        return MediaLimitHit{kind, size, limit, MediaLimitReason::Duration};
    // Width and height are ignored for audio.
    if (audio || (width >= 1 && height >= 1))
        return std::nullopt;
    return MediaLimitHit{kind, size, limit, MediaLimitReason::MissingMeta};
}

bool preferPathUpload(const QString &path, qint64 size)
{
    // The limit itself is excluded: exactly 1048576 bytes still go from memory.
    return !path.trimmed().isEmpty() && size > kPathUploadAboveBytes;
}

qint64 mediaReadCeiling(const QString &kind)
{
    if (kind == QLatin1String("file"))
        return kFileMaxBytes;
    if (kind == QLatin1String("video"))
        return kVideoMaxBytes;
    if (kind == QLatin1String("audio"))
        return kAudioMaxBytes;
    return kOriginalImageMaxBytes;
}

MediaLimitHit mediaOverCeiling(const QString &kind, qint64 size)
{
    // An unknown kind is renamed "image" so that it agrees with the 30 MiB ceiling it is given.
    const bool known = kind == QLatin1String("file") || kind == QLatin1String("video") || kind == QLatin1String("audio");
    return MediaLimitHit{known ? kind : QStringLiteral("image"), size, mediaReadCeiling(kind), MediaLimitReason::Size};
}

} // namespace orvane::media
