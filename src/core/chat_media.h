#pragma once

#include "core/json.h"

#include <QString>
#include <optional>

namespace orvane {

// The media payload of a picture, voice clip, video or file message.
struct ChatMedia
{
    QString url;
    QString name;
    qint64 size = 0; // bytes
    QString ext;     // without the dot
    QString md5;     // 32 lower-case hex digits, or empty
    std::optional<int> width;
    std::optional<int> height;
    std::optional<QString> thumbUrl;
    // A local copy of the content on this device; never written to JSON.
    std::optional<QString> localPath;
    std::optional<int> dur; // whole seconds

    // None unless the value is an object with a non-empty "url". A key of the wrong JSON
    // type fails with JsonParseError (also when the url is empty: the base keys are checked
    // first) instead of quietly giving no media.
    static std::optional<ChatMedia> fromJson(const Json &value);
    // The wire form for a message kind: the five base keys, then what the kind carries.
    Json toJson(const QString &kind) const;

    bool operator==(const ChatMedia &) const = default;
};

} // namespace orvane
