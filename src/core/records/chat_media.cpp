/*
 * Carries media descriptions to and from JSON and rebuilds one for a retry. The file reader and
 * the rebuild fit together: a missing file gives no bytes, and no bytes give no result. What a
 * rebuild needs depends on the kind: an image needs a size, a video a size and a duration, audio a
 * duration, and a plain file neither.
 */
#include "core/records/chat_media.h"

#include "core/transport/errors.h"
#include "core/base/image_dimensions.h"
#include "core/base/json_read.h"
#include "core/base/md5.h"

#include <QFile>
#include <QFileInfo>

namespace orvane {

std::optional<ChatMedia> ChatMedia::fromJson(const Json &value)
{
    if (!value.is_object())
        return std::nullopt;
    ChatMedia media;
    media.url = readText(value, "url").value_or(QString());
    media.name = readText(value, "name").value_or(QString());
    media.ext = readText(value, "ext").value_or(QString());
    media.md5 = readText(value, "md5").value_or(QString());
    media.size = readNumber(value, "size").value_or(0);
    // An empty url rejects the media, while an absent name, ext or md5 just becomes empty and an
    // absent size 0.
    if (media.url.isEmpty())
        return std::nullopt;
    media.width = readIntNumber(value, "width");
    media.height = readIntNumber(value, "height");
    media.dur = readIntNumber(value, "dur");
    media.thumbUrl = readText(value, "thumb_url");
    return media;
}

Json ChatMedia::toJson(const QString &kind) const
{
    Json out = Json::object();
    out["url"] = utf8(url);
    out["name"] = utf8(name);
    out["size"] = size;
    out["ext"] = utf8(ext);
    out["md5"] = utf8(md5);
    const bool image = kind == QLatin1String("image");
    const bool video = kind == QLatin1String("video");
    // Keys that belong to the kind are written even when the value is unknown: a video without dur
    // gets 0. A plain file gets none of them.
    if (video || kind == QLatin1String("audio"))
        out["dur"] = dur.value_or(0);
    if (image || video) {
        out["width"] = width.value_or(0);
        out["height"] = height.value_or(0);
        if (thumbUrl && !thumbUrl->isEmpty())
            out["thumb_url"] = utf8(*thumbUrl);
    }
    return out;
}

// Lower-case hex only: 32 characters with an "A" among them fail.
bool isValidMd5(const QString &text)
{
    if (text.size() != 32)
        return false;
    for (const QChar c : text)
        if (!((c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('a') && c <= QLatin1Char('f'))))
            return false;
    return true;
}

std::optional<ChatMedia> rebuildMediaForRetry(QByteArrayView bytes, const ChatMedia &media,
                                              const RetryMediaInputs &inputs)
{
    // The old url is carried over unchanged, so media without an https one cannot be rebuilt.
    if (bytes.isEmpty() || !media.url.startsWith(QLatin1String("https://")))
        return std::nullopt;
    // A digest passed in spares the hashing; either one must pass the same format check.
    const QString digest = inputs.digest ? *inputs.digest : md5Hex(bytes);
    if (!isValidMd5(digest))
        return std::nullopt;
    std::optional<int> width = inputs.width ? inputs.width : media.width;
    std::optional<int> height = inputs.height ? inputs.height : media.height;
    const std::optional<int> dur = inputs.dur ? inputs.dur : media.dur;
    const QString &kind = inputs.kind;
    const bool image = kind == QLatin1String("image");
    const bool video = kind == QLatin1String("video");
    const bool audio = kind == QLatin1String("audio");
    const auto atLeastOne = [](const std::optional<int> &v) { return v && *v >= 1; };
    if (image) {
        std::optional<QSize> size = inputs.imageSize;
        // imageSizeReady with no imageSize skips measuring and leaves the width and height chosen
        // above. Otherwise the bytes are measured here. A size found either way wins: given 100 x
        // 100 and a measured 640 x 480, the result is 640 x 480.
        if (!inputs.imageSizeReady) {
            const std::optional<ImageSize> measured = imageDimensions(bytes);
            size = measured ? std::optional<QSize>(QSize(measured->width, measured->height)) : std::nullopt;
        }
        if (size) {
            width = size->width();
            height = size->height();
        }
        if (!atLeastOne(width) || !atLeastOne(height))
            return std::nullopt;
    } else if (video) {
        if (!atLeastOne(width) || !atLeastOne(height) || !atLeastOne(dur))
            return std::nullopt;
    } else if (audio) {
        if (!atLeastOne(dur))
            return std::nullopt;
    } else if (kind != QLatin1String("file")) {
        return std::nullopt;
    }
    ChatMedia out;
    out.url = media.url;
    out.name = media.name;
    out.ext = media.ext;
    out.localPath = media.localPath;
    // Counted from the bytes in hand, as the size in the old record may differ.
    out.size = bytes.size();
    out.md5 = digest;
    if (image || video) {
        out.width = width;
        out.height = height;
        out.thumbUrl = media.thumbUrl;
    }
    if (audio || video)
        out.dur = dur;
    return out;
}

QByteArray readFileBytesSync(const QString &path)
{
    QFile file(path);
    // A missing file gives empty bytes, not a failure, just as an empty file does.
    if (!QFileInfo::exists(path))
        return {};
    if (!file.open(QIODevice::ReadOnly))
        throw Failure(QStringLiteral("读取文件失败: %1 (%2)").arg(path, file.errorString()));
    QByteArray content = file.readAll();
    // readAll returns what it got before an error, so without this check a partly read file would
    // pass as whole.
    if (file.error() != QFileDevice::NoError)
        throw Failure(QStringLiteral("读取文件失败: %1 (%2)").arg(path, file.errorString()));
    return content;
}

} // namespace orvane
