#pragma once

#include "core/records/chat_message.h"

#include <QList>
#include <QString>
#include <optional>

namespace orvane::media {

enum class ChatImageDisplayKind { Memory, File, Thumb, Original, None };

// Where an image bubble or preview takes its picture from.
struct ChatImageDisplay
{
    ChatImageDisplayKind kind = ChatImageDisplayKind::None;
    QString localPath; // for File
    QString url;       // for Thumb and Original
    bool operator==(const ChatImageDisplay &) const = default;
};

// One picture of the conversation's gallery.
struct ChatImageSlide
{
    QString url;
    QString clientMsgId;
    std::optional<QString> localPath;
    bool operator==(const ChatImageSlide &) const = default;
};

// The URL the bubble picture is keyed by: the thumbnail when there is one.
QString bubbleImageUrl(const QString &url, const std::optional<QString> &thumbUrl);

// Bytes just sent, then a local file, then the thumbnail, then the full-size URL.
ChatImageDisplay chooseChatImageDisplay(bool hasBytes, const QString &url, const std::optional<QString> &thumbUrl,
                                        const std::optional<QString> &localPath = std::nullopt);
ChatImageDisplay chooseChatImagePreview(const std::optional<QString> &localPath, const QString &url);

// The URL with "fsr=<n>" set, so a manual reload bypasses any cached copy; unchanged for n ≤ 0.
QString cacheBustMediaUrl(const QString &url, int n);

bool chatImageCanPreview(const ChatMessage &message);
ChatImageSlide chatImageSlideOf(const ChatMessage &message);
QList<ChatImageSlide> chatImageSlidesOf(const QList<ChatMessage> &messages);
int chatImageSlideIndex(const QList<ChatImageSlide> &slides, const QString &clientMsgId);

} // namespace orvane::media
