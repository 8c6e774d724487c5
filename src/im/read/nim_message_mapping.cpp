/*
 * Turns SDK messages into chat messages and builds the short texts shown for messages and
 * conversations. nimMessageFields first reduces the SDK message to optional fields; messageFromNim
 * then settles the kind, and from it the body and extras. The stable ids of messages and of
 * conversation rows both rest on stableIdHash, so a change to that hash changes both.
 */
#include "im/read/nim_message_mapping.h"

#include "core/base/instant_millis.h"
#include "core/base/whole_number.h"

#include "core/records/chat_mention.h"
#include "core/records/chat_quote.h"
#include "core/base/json_in.h"
#include "im/read/nim_message_mapping_folders.h"
#include "imsdk/nim_message.h"

namespace orvane {
namespace {

std::optional<QString> mappingNonEmpty(const QString &text)
{
    return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
}


} // namespace

NimMessageFields nimMessageFields(const NimMessage &message, const std::optional<QString> &kind)
{
    NimMessageFields fields;
    fields.attachment = message.attachment;
    fields.clientMsgId = mappingNonEmpty(message.messageClientId);
    if (message.createTime != 0)
        fields.createTime = message.createTime;
    fields.kind = kind;
    fields.receiverAccid = mappingNonEmpty(message.receiverId);
    fields.senderAccid = mappingNonEmpty(message.senderId);
    fields.serverExtension = message.serverExtension;
    fields.serverMsgId = mappingNonEmpty(message.messageServerId);
    fields.text = message.text;
    fields.fromSelf = message.isSelf;
    return fields;
}

ChatMessage messageFromNim(const NimMessageFields &fields)
{
    // Built on the first call and kept for the rest of the program, so later calls reuse the same
    // folders.
    static const LocalMediaFolders programFolders = LocalMediaFolders::program();
    return messageFromNim(fields, programFolders);
}

ChatMessage messageFromNim(const NimMessageFields &fields, const LocalMediaFolders &folders, const Clock &clock)
{
    const QString clientId = fields.clientMsgId.value_or(QString());
    const QString serverId = fields.serverMsgId.value_or(QString());
    // The server id wins over the client id, so a message mapped before it has a server id
    // generally gets a different id afterwards.
    QString seed = serverId.isEmpty() ? clientId : serverId;
    const QString kindName = fields.kind.value_or(QStringLiteral("text"));

    const NimAttachmentMapping mapped =
        mapNimAttachment(fields.attachment, kindName, fields.serverExtension, fields.fromSelf ? &folders : nullptr);
    std::optional<QString> notice = noticeTextFromAttachment(fields.attachment);
    const std::optional<ChatCard> card = chatCardFromServerExtension(fields.serverExtension);

    QString kind = mapped.kind;
    // A notice outranks a card, and a card outranks the kind mapped from the attachment.
    if (notice || kindName == QLatin1String("notice"))
        kind = QStringLiteral("notice");
    else if (card)
        kind = QStringLiteral("card");
    // From here on the kind is "notice" exactly when notice holds a text, which the body choice
    // below relies on.
    if (!notice && kind == QLatin1String("notice"))
        notice = QStringLiteral("群通知");

    // With neither id, the sender and time stand in, as in "ann|1700" or "ann|null". Messages with
    // the same sender and time then share an id.
    if (seed.isEmpty())
        seed = fields.senderAccid.value_or(QString()) + QLatin1Char('|')
               + (fields.createTime ? QString::number(*fields.createTime) : QStringLiteral("null"));

    ChatMessage message;
    message.id = stablePositiveId(seed);
    message.senderAccid = fields.senderAccid.value_or(QString());
    message.receiverAccid = fields.receiverAccid.value_or(QString());
    message.clientMsgId = clientId;
    message.serverMsgId = mappingNonEmpty(serverId);
    if (notice)
        message.body = *notice;
    else if (card)
        message.body = card->preview();
    else
        message.body = nimPreviewBody(kind, fields.text);
    // A missing or unconvertible time falls back to the clock, so mapping such a message again
    // gives a new sentAt.
    const std::optional<Instant> created = fields.createTime ? instantFromMillis(*fields.createTime) : std::nullopt;
    message.sentAt = created.value_or(clock.nowMicros());
    message.status = QStringLiteral("sent");
    message.kind = kind;
    message.media = mapped.media;
    message.location = mapped.location;
    // The card is kept even when a notice has taken over the kind and body.
    message.card = card;
    if (kind == QLatin1String("text")) {
        message.quote = decodeQuoteExtension(fields.serverExtension);
        message.mentions = decodeChatMentions(fields.serverExtension);
    }
    return message;
}

QString nimPreviewBody(const QString &kind, const std::optional<QString> &text, bool messagePresent)
{
    const QString trimmed = text.value_or(QString()).trimmed();
    // Text comes before any placeholder: an image message with a caption shows the caption.
    if (!trimmed.isEmpty())
        return trimmed;
    if (kind == QLatin1String("image"))
        return QStringLiteral("[图片]");
    if (kind == QLatin1String("audio"))
        return QStringLiteral("[语音]");
    if (kind == QLatin1String("video"))
        return QStringLiteral("[视频]");
    if (kind == QLatin1String("file"))
        return QStringLiteral("[文件]");
    if (kind == QLatin1String("location"))
        return QStringLiteral("[位置]");
    if (kind == QLatin1String("card"))
        return QStringLiteral("[卡片消息]");
    return messagePresent ? QStringLiteral("[群通知]") : QString();
}

std::optional<ChatCard> chatCardFromServerExtension(const std::optional<QString> &serverExtension)
{
    const QString text = serverExtension.value_or(QString()).trimmed();
    if (text.isEmpty())
        return std::nullopt;
    // Text that does not parse, or parses to something other than an object, counts as having no
    // card.
    const std::optional<Json> decoded = parseJsonIn(text);
    if (!decoded || !decoded->is_object())
        return std::nullopt;
    const auto card = decoded->find("card");
    return card == decoded->end() ? std::nullopt : ChatCard::fromJson(*card);
}

qint64 stableIdHash(const QString &text)
{
    qint64 h = 17;
    // The remainder keeps h below 2^31, so the product fits easily in 64 bits. The empty text
    // gives 17, and "a" gives 17 * 31 + 97 = 624.
    for (QChar unit : text)
        h = (h * 31 + unit.unicode()) % 2147483648LL;
    return h;
}

qint64 stablePositiveId(const QString &seed)
{
    // "42" stays 42, and such ids may exceed 31 bits. "0" is not positive, so it is hashed to 17 *
    // 31 + 48 = 575.
    if (const auto number = parseWholeNumber(seed); number && *number > 0)
        return *number;
    const qint64 h = stableIdHash(seed);
    return h == 0 ? 1 : h;
}

QString conversationListPreview(const ConversationSummary &summary)
{
    const QString body = summary.lastBody.value_or(QString());
    // Tested before the sender, so a team row without a body shows no nickname.
    if (body.isEmpty())
        return QStringLiteral("暂无消息");
    const QString nickname = summary.senderNickname.value_or(QString());
    if (summary.peer.isTeam() && !nickname.isEmpty())
        return nickname + QStringLiteral("：") + body;
    return body;
}

std::optional<QString> teamMemberCountLabel(std::optional<int> count)
{
    if (!count)
        return std::nullopt;
    return QString::number(*count) + QStringLiteral("人");
}

QString newCardClientMsgId(const Clock &clock)
{
    // Two calls within the same microsecond give the same id. The prefix and a 64-bit number in
    // hex stay well under the 64-character limit.
    return (QStringLiteral("card-") + QString::number(clock.nowMicros(), 16)).left(64);
}

} // namespace orvane
