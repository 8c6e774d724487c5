#pragma once

#include "core/base/json.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QSize>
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

// Whether a digest text can be trusted: exactly 32 lower-case hex digits.
bool isValidMd5(const QString &text);

// What a resend already knows besides the bytes; absent values come from the stored record.
struct RetryMediaInputs
{
    QString kind; // "image", "video", "audio" or "file"
    std::optional<int> width;
    std::optional<int> height;
    std::optional<int> dur;
    std::optional<QString> digest;     // md5Hex of the bytes when computed elsewhere
    std::optional<QSize> imageSize;     // measured elsewhere
    bool imageSizeReady = false;        // true: do not measure the bytes again
};

// The media record of a resend, rebuilt from the bytes about to be uploaded again; none when
// anything needed is missing or unusable (no bytes, a non-https URL, a bad digest, an image
// or video without its size, a voice clip or video without its duration, another kind).
std::optional<ChatMedia> rebuildMediaForRetry(QByteArrayView bytes, const ChatMedia &media,
                                              const RetryMediaInputs &inputs);

// The whole content of a file; empty when no file exists there. Other read failures throw
// Failure. Blocking: meant for background workers with large files.
QByteArray readFileBytesSync(const QString &path);

} // namespace orvane
