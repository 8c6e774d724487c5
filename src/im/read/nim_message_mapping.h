#pragma once

#include "core/records/chat_card.h"
#include "core/records/chat_location.h"
#include "core/records/chat_media.h"
#include "core/records/chat_message.h"
#include "core/records/conversation_summary.h"
#include "core/base/time_source.h"
#include "imsdk/nim_attachment.h"

#include <QString>
#include <QStringList>
#include <optional>

namespace orvane {

class LocalMediaFolders;
struct NimMessage;

// What the mapping reads of one IM SDK message; every field may be absent.
struct NimMessageFields
{
    std::optional<NimAttachment> attachment;
    std::optional<QString> clientMsgId;
    std::optional<qint64> createTime; // milliseconds since the epoch
    std::optional<QString> kind;      // "text", "image", "audio", "video", "location", "file", "notice", "tip"
    std::optional<QString> receiverAccid;
    std::optional<QString> senderAccid;
    std::optional<QString> serverExtension;
    std::optional<QString> serverMsgId;
    std::optional<QString> text;
    // The signed-in account sent it. Only then may the attachment's local path be used.
    bool fromSelf = false;
};

// The fields of an SDK message under the given kind name; a creation time of 0 and empty
// ids count as absent.
NimMessageFields nimMessageFields(const NimMessage &message, const std::optional<QString> &kind);

// One SDK message as a ChatMessage: kind, body, media, location, card, notice text and a
// stable positive id. Never fails. A local media path is kept only for the user's own
// messages and only inside `folders`.
ChatMessage messageFromNim(const NimMessageFields &fields, const LocalMediaFolders &folders,
                           const Clock &clock = systemClock());
ChatMessage messageFromNim(const NimMessageFields &fields);

// The trimmed text, else the placeholder of the kind ("[图片]", "[位置]", "[卡片消息]", ...),
// else "[群通知]" for another kind when a message is present, else the empty text.
QString nimPreviewBody(const QString &kind, const std::optional<QString> &text, bool messagePresent = false);

struct NimAttachmentMapping
{
    QString kind;
    std::optional<ChatLocation> location;
    std::optional<ChatMedia> media;

    bool operator==(const NimAttachmentMapping &) const = default;
};

// The kind, location and media an attachment gives. `localFolders` null means no local
// path is taken from the attachment at all (someone else's message).
NimAttachmentMapping mapNimAttachment(const std::optional<NimAttachment> &attachment, const QString &kind,
                                      const std::optional<QString> &serverExtension,
                                      const LocalMediaFolders *localFolders = nullptr);

// The display line of a team notification attachment (also a custom one whose raw JSON
// carries "ope"); none for other attachments.
std::optional<QString> noticeTextFromAttachment(const std::optional<NimAttachment> &attachment);

// The team-exit evidence of an attachment: its team operation code and the account ids it
// names.
struct NimExitNotice
{
    std::optional<int> code;
    QStringList accountIds;

    bool operator==(const NimExitNotice &) const = default;
};
NimExitNotice exitNoticeFromAttachment(const std::optional<NimAttachment> &attachment);

// The contact or team card of a server extension's "card" object; none otherwise.
std::optional<ChatCard> chatCardFromServerExtension(const std::optional<QString> &serverExtension);

// A positive numeric seed as it is; otherwise a 31-bit hash of its UTF-16 code units
// (at least 1).
qint64 stablePositiveId(const QString &seed);
// The 31-bit hash behind the stable ids: h = 17, then h = (h * 31 + unit) mod 2^31.
qint64 stableIdHash(const QString &text);

// Seconds from an SDK duration: below 1000 already seconds, else milliseconds rounded;
// none for an absent value or one of 0 or less.
std::optional<int> nimDurationToSeconds(std::optional<qint64> value);

// The list line of a row: "暂无消息", "Ann：[图片]" for a team row with a sender, or the body.
QString conversationListPreview(const ConversationSummary &summary);
// "12人"; none without a count.
std::optional<QString> teamMemberCountLabel(std::optional<int> count);
// "card-" and the current microseconds in lower-case hex: the client id of a card message.
QString newCardClientMsgId(const Clock &clock = systemClock());

} // namespace orvane
