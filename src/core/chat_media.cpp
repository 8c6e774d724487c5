/*
 * Converts a message's media payload from and to JSON. Reading takes every known key whatever the
 * message kind, while writing lets the kind decide which optional keys go out.
 */
#include "core/chat_media.h"

#include "core/json_read.h"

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
    if (media.url.isEmpty())
        return std::nullopt;
    // Read only once a url is known, so a wrongly typed width fails the parse only for a payload
    // that has one.
    media.width = readIntNumber(value, "width");
    media.height = readIntNumber(value, "height");
    media.dur = readIntNumber(value, "dur");
    media.thumbUrl = readText(value, "thumb_url");
    return media;
}

// A kind other than image, video or audio gets the base keys alone. A missing duration or
// dimension is written as 0, so it reads back as 0, not as none; an absent or empty thumbnail
// leaves its key out.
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

} // namespace orvane
