/*
 * Derives from a message's kind, status and recalled flag how its row is drawn, what may be done
 * with it and how it is read aloud. Each function is pure and works from its arguments alone.
 * Recall is decided in one place, chatIsRecalled, which drawing, sender name and copying all
 * consult.
 */
#include "chat/rows/chat_message_kind.h"

namespace orvane {

ChatBodyKind chatBodyKindOf(const ChatMessage &message)
{
    // Tested before the kind, so a recalled picture draws as a recall line and not as a picture.
    if (chatIsRecalled(message))
        return ChatBodyKind::recalled;
    const QString &kind = message.kind;
    if (kind == QLatin1String("notice") || kind == QLatin1String("tip"))
        return ChatBodyKind::notice;
    if (kind == QLatin1String("image"))
        return ChatBodyKind::image;
    if (kind == QLatin1String("audio"))
        return ChatBodyKind::audio;
    if (kind == QLatin1String("video"))
        return ChatBodyKind::video;
    if (kind == QLatin1String("file"))
        return ChatBodyKind::file;
    if (kind == QLatin1String("location"))
        return ChatBodyKind::location;
    if (kind == QLatin1String("card"))
        return ChatBodyKind::card;
    // A kind not named above is drawn as text instead of being dropped.
    return ChatBodyKind::text;
}

bool chatFluidMedia(ChatBodyKind kind)
{
    // There is no default, so the compiler can warn when a new kind is not placed on either side.
    switch (kind) {
    case ChatBodyKind::image:
    case ChatBodyKind::audio:
    case ChatBodyKind::video:
    case ChatBodyKind::file:
    case ChatBodyKind::location:
    case ChatBodyKind::card:
        return true;
    case ChatBodyKind::text:
    case ChatBodyKind::recalled:
    case ChatBodyKind::notice:
        break;
    }
    return false;
}

ChatSendState chatSendStateOf(const ChatMessage &message)
{
    if (message.status == QLatin1String("pending"))
        return ChatSendState::sending;
    if (message.status == QLatin1String("failed"))
        return ChatSendState::failed;
    // Any other status counts as sent, "recalled" included.
    return ChatSendState::sent;
}

bool chatIsRecalled(const ChatMessage &message)
{
    // Either sign is enough; a message may carry the flag while its status still says something
    // else.
    return message.recalled || message.status == QLatin1String("recalled");
}

bool chatShowsSender(const ChatMessage &message, bool mine, bool isTeam)
{
    return isTeam && !mine && !chatIsRecalled(message);
}

bool chatMayCancel(const ChatMessage &message)
{
    return message.status == QLatin1String("pending") && message.kind != QLatin1String("text");
}

ChatRetryRoute chatRetryRouteOf(const ChatMessage &message)
{
    // Cards have no road back, so a failed card offers no retry.
    if (message.status != QLatin1String("failed") || message.kind == QLatin1String("card"))
        return ChatRetryRoute::none;
    if (message.kind == QLatin1String("text"))
        return ChatRetryRoute::text;
    if (message.kind == QLatin1String("location"))
        return ChatRetryRoute::location;
    // Whatever is left takes the media road, with image, audio, video and file among it.
    return ChatRetryRoute::media;
}

std::optional<QString> chatMessageCopyText(const ChatMessage &message)
{
    // Tests the raw kind, not the drawn one: an unknown kind is drawn as text but gives nothing to
    // copy. A text with an empty body gives an empty string, which differs from no value.
    if (chatIsRecalled(message) || message.kind != QLatin1String("text"))
        return std::nullopt;
    return message.body;
}

QString chatBubbleSpokenBody(ChatBodyKind kind, const QString &body)
{
    // For media and cards the body is ignored, since the fixed word says what the bubble is.
    switch (kind) {
    case ChatBodyKind::image:
        return QStringLiteral("图片");
    case ChatBodyKind::audio:
        return QStringLiteral("语音");
    case ChatBodyKind::video:
        return QStringLiteral("视频");
    case ChatBodyKind::file:
        return QStringLiteral("文件");
    case ChatBodyKind::location:
        return QStringLiteral("位置");
    case ChatBodyKind::card:
        return QStringLiteral("名片");
    case ChatBodyKind::text:
    case ChatBodyKind::recalled:
    case ChatBodyKind::notice:
        break;
    }
    // A body of blanks alone would be read as silence, so it falls back to the general word.
    const QString trimmed = body.trimmed();
    return trimmed.isEmpty() ? QStringLiteral("消息") : trimmed;
}

QString chatBubbleSemanticsLabel(const QString &body, ChatBodyKind kind, bool mine,
                                 const std::optional<QString> &readLabel)
{
    QString label = (mine ? QStringLiteral("我") : QStringLiteral("对方")) + QStringLiteral("：") +
                    chatBubbleSpokenBody(kind, body);
    // A label of blanks counts as none, so no comma is left dangling: "hi" from the other side
    // reads "对方：hi", and with a label "对方：hi，已读".
    const QString read = readLabel.value_or(QString()).trimmed();
    if (!read.isEmpty())
        label += QStringLiteral("，") + read;
    return label;
}

} // namespace orvane
