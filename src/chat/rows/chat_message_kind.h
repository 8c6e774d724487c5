#pragma once

#include "core/records/chat_message.h"

#include <QString>
#include <optional>

namespace orvane {

// How a message is drawn in the list; decided once per message.
enum class ChatBodyKind { text, image, audio, video, file, location, card, recalled, notice };
// The row's view of the message status.
enum class ChatSendState { sending, sent, failed };
// Along which road a failed message is sent again.
enum class ChatRetryRoute { none, text, location, media };

ChatBodyKind chatBodyKindOf(const ChatMessage &message);
// Bodies that size themselves from the column width rather than the text bubble limit.
bool chatFluidMedia(ChatBodyKind kind);
ChatSendState chatSendStateOf(const ChatMessage &message);
bool chatIsRecalled(const ChatMessage &message);
// Only other members' messages in a team, and never a recalled one.
bool chatShowsSender(const ChatMessage &message, bool mine, bool isTeam);
// A running upload of anything but a text may be cancelled.
bool chatMayCancel(const ChatMessage &message);
ChatRetryRoute chatRetryRouteOf(const ChatMessage &message);
// What the copy action copies: the body of a text that is not recalled.
std::optional<QString> chatMessageCopyText(const ChatMessage &message);

// "图片", "语音", … for media and cards; the trimmed text (or "消息") otherwise.
QString chatBubbleSpokenBody(ChatBodyKind kind, const QString &body);
// "我：图片，已读": whose, what, and the read label when there is one.
QString chatBubbleSemanticsLabel(const QString &body, ChatBodyKind kind, bool mine,
                                 const std::optional<QString> &readLabel);

} // namespace orvane
