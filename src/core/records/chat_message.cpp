/*
 * Builds a chat message from a server JSON object and makes altered copies of existing messages.
 * Parsing settles the kind, media, location and card before the body, because an empty body may be
 * filled from them. The quote and the mentions come from one extension text, each through its own
 * decoder. copyWith starts from a full copy and overwrites what the caller has set.
 */
#include "core/records/chat_message.h"

#include "core/base/json_read.h"
#include "core/records/message_body.h"

namespace orvane {

ChatMessage ChatMessage::copyWith(const Changes &c) const
{
    ChatMessage m = *this;
    if (c.allRead)
        m.allRead = *c.allRead;
    if (c.body)
        m.body = *c.body;
    if (c.coreBacked)
        m.coreBacked = *c.coreBacked;
    if (c.id)
        m.id = *c.id;
    // An unset change means "keep", so the optional fields localPreview, location, media and
    // serverMsgId can be replaced here but not reset to none.
    if (c.localPreview)
        m.localPreview = c.localPreview;
    if (c.location)
        m.location = c.location;
    if (c.media)
        m.media = c.media;
    if (c.mentions)
        m.mentions = *c.mentions;
    if (c.readAvailable)
        m.readAvailable = *c.readAvailable;
    if (c.readCount)
        m.readCount = *c.readCount;
    if (c.readTotal)
        m.readTotal = *c.readTotal;
    if (c.recalled)
        m.recalled = *c.recalled;
    if (c.serverMsgId)
        m.serverMsgId = c.serverMsgId;
    if (c.status)
        m.status = *c.status;
    if (c.uploadProgress)
        m.uploadProgress = c.uploadProgress;
    // Must follow the uploadProgress assignment so that the reset wins: with uploadProgress 0.5
    // and clearProgress true, the copy has no progress.
    if (c.clearProgress)
        m.uploadProgress.reset();
    if (c.videoUntranscoded)
        m.videoUntranscoded = *c.videoUntranscoded;
    return m;
}

ChatMessage parseChatMessage(const Json &map, const std::optional<QString> &fallbackBody,
                             const std::optional<QString> &fallbackClientMsgId, const Clock &clock)
{
    ChatMessage m;
    // Without a receipt object the read fields keep their defaults, so readAvailable stays false.
    if (const Json *receipt = jsonMember(map, "read_receipt"); receipt && receipt->is_object()) {
        m.readAvailable = readFlag(*receipt, "available");
        m.readCount = readIntNumber(*receipt, "read_count").value_or(0);
        m.readTotal = readIntNumber(*receipt, "total").value_or(0);
        m.allRead = readFlag(*receipt, "all_read");
    }
    m.kind = readText(map, "kind").value_or(QStringLiteral("text"));

    if (const Json *media = jsonMember(map, "media"))
        m.media = ChatMedia::fromJson(*media);
    if (const Json *location = jsonMember(map, "location"))
        m.location = parseLocationMap(*location);
    if (const Json *card = jsonMember(map, "card"))
        m.card = ChatCard::fromJson(*card);

    // The fallback is used when the map yields no body. Whichever text is chosen, if it is empty a
    // location or card message goes on to the placeholders below.
    m.body = readText(map, "body").value_or(fallbackBody.value_or(QString()));
    if (m.body.isEmpty() && m.kind == QLatin1String("location"))
        m.body = mediaBodyPlaceholder(m.kind, std::nullopt,
                                      m.location ? std::optional<QString>(m.location->title) : std::nullopt);
    // A card that could not be read has no preview to ask for, so a fixed text stands in.
    if (m.body.isEmpty() && m.kind == QLatin1String("card"))
        m.body = m.card ? m.card->preview() : QStringLiteral("[卡片消息]");

    m.id = readNumber(map, "id").value_or(0);
    m.senderAccid = readText(map, "sender_accid").value_or(QString());
    m.receiverAccid = readText(map, "receiver_accid").value_or(QString());
    m.clientMsgId = readText(map, "client_msg_id").value_or(fallbackClientMsgId.value_or(QString()));
    if (const Json *serverMsgId = jsonMember(map, "server_msg_id"))
        m.serverMsgId = jsonTextForm(*serverMsgId, "server_msg_id");
    m.senderNickname = readText(map, "sender_nickname");
    // Parsing the same object twice without a usable time can give different times, and the two
    // messages then compare unequal.
    m.sentAt = readTime(map, "sent_at").value_or(clock.nowMicros());
    const std::optional<QString> status = readText(map, "status");
    m.status = status.value_or(QStringLiteral("sent"));
    // Either signal is enough: the status "recalled" sets the flag even when the "recalled" key is
    // false. The optional itself is compared, so an absent status does not match.
    m.recalled = readFlag(map, "recalled") || status == QStringLiteral("recalled");
    m.recalledBy = readText(map, "recalled_by");

    // Only text messages carry quotes and mentions; other kinds never read the extension.
    if (m.kind == QLatin1String("text")) {
        const std::optional<QString> extension = readText(map, "server_extension");
        m.quote = decodeQuoteExtension(extension);
        m.mentions = decodeChatMentions(extension);
    }
    // Set without consulting the JSON; a message built any other way starts with false.
    m.coreBacked = true;
    return m;
}

} // namespace orvane
