#pragma once

#include <QString>
#include <QtGlobal>
#include <optional>

namespace orvane::media {

inline constexpr qint64 kFileMaxBytes = 104857600;           // 100 MiB
inline constexpr qint64 kOriginalImageMaxBytes = 31457280;   // 30 MiB
inline constexpr qint64 kCompressedImageMaxBytes = 5242880;  // 5 MiB
inline constexpr qint64 kAudioMaxBytes = 10485760;           // 10 MiB
inline constexpr qint64 kVideoMaxBytes = 104857600;          // 100 MiB
inline constexpr int kAudioMaxSeconds = 60;
inline constexpr int kVideoMaxSeconds = 300;
inline constexpr qint64 kPathUploadAboveBytes = 1048576;     // 1 MiB

enum class MediaLimitReason { Size, Duration, MissingMeta };

// One limit an outgoing media item breaks.
struct MediaLimitHit
{
    QString kind; // "image", "file", "audio" or "video"
    qint64 size = 0;
    qint64 limit = 0;
    MediaLimitReason reason = MediaLimitReason::Size;

    // The text the send road shows in its snack bar.
    QString message() const;

    bool operator==(const MediaLimitHit &) const = default;
};

// Files against 100 MiB; every other kind counts as an image: empty always fails, and only
// an image sent unchanged is held to 30 MiB here (a compressed one is checked afterwards).
std::optional<MediaLimitHit> checkMediaLimit(const QString &kind, qint64 size, bool original = false);
std::optional<MediaLimitHit> checkCompressedImageLimit(qint64 size);
// Voice clips and videos: bytes, then duration, then the metadata a video needs. Missing
// values are passed as 0.
std::optional<MediaLimitHit> checkAvPreflight(const QString &kind, qint64 size, int dur, int width, int height);

// The most bytes a user's or peer's file of `kind` is ever read into memory with: its send
// limit ("file" and "video" 100 MiB, "audio" 10 MiB, any other kind an unchanged picture's
// 30 MiB).
qint64 mediaReadCeiling(const QString &kind);
// The size hit of a file of `kind` found larger than that ceiling, for its text.
MediaLimitHit mediaOverCeiling(const QString &kind, qint64 size);

// Large files with a known local copy are uploaded from their path, not from memory.
bool preferPathUpload(const QString &path, qint64 size);

} // namespace orvane::media
