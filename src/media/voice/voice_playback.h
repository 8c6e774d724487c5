#pragma once

#include "core/records/chat_media.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>
#include <optional>

namespace orvane::media {

class ChatFileCache;

// A playable local file, or the text the user sees instead; exactly one of the two is set.
struct VoicePlaybackReady
{
    std::optional<QString> path;
    std::optional<QString> error;

    static VoicePlaybackReady ready(QString path) { return {std::move(path), std::nullopt}; }
    static VoicePlaybackReady failed(QString text) { return {std::nullopt, std::move(text)}; }
    bool ok() const { return path.has_value(); }
    bool operator==(const VoicePlaybackReady &) const = default;
};

inline const QString kVoiceFormatUnsupportedText = QStringLiteral("语音格式不支持，无法播放");
inline const QString kVoicePlayFailedText = QStringLiteral("播放失败");
inline const QString kVoiceNotFoundText = QStringLiteral("文件不存在（404），无法播放");

// A playable file for a voice message: the user's own recording while it is still in one of
// our folders, else the copy in the chat-file cache, downloaded on first play. A peer's local
// path is never opened (`ownMessage` false drops it). The cache must outlive the call (it is
// the process-wide one); a caller that can go away checks its own guard after awaiting.
QCoro::Task<VoicePlaybackReady> landVoiceForPlayback(ChatFileCache &cache, std::optional<ChatMedia> media,
                                                     bool ownMessage);

// The same from the parts: `folder` is the chat-file cache folder. `localPath` counts only
// when it lies inside `folder` or the private temporary folder (symlinks resolved).
QCoro::Task<VoicePlaybackReady> prepareVoicePlayback(ChatFileCache &cache, QString folder, QString extension,
                                                     QString localPath, QString url);

// "amr", "wav", "mp3" or "m4a", from the extension, else from the URL's path; anything else
// (and "aac") plays as "m4a".
QString voicePlaybackExt(const QString &extension, const QString &url);
// AMR cannot be played by this client.
bool voiceFormatUnsupportedOnWindows(const QString &extension, const QString &url);
// The folder (trimmed, without trailing separators) and the name (separators made "_")
// joined with "/".
QString joinCachePath(const QString &folder, const QString &name);
// The user text for a failure text: anything naming 404 reads as a missing file.
QString voicePlayErrorText(const QString &message);

// The cache file's key: the SHA-256 of the trimmed URL in lower-case hex, so two URLs never
// share a file.
QString voiceCacheKey(const QString &url);
// "voice-" + key + "." + playback extension.
QString voiceCacheFileName(const QString &extension, const QString &url);
// True when `path` names a regular file of at least one byte that lies inside one of
// `folders` once symlinks are resolved.
bool voiceLocalFileInside(const QString &path, const QStringList &folders);

} // namespace orvane::media
