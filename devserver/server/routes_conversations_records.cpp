/*
 * Turns IM service data into the JSON the routes answer with, and holds the small input checks
 * they share. devMessageJson is the centre: it derives a kind from the message type, lets a card
 * in the server extension override it, and adds location or media from the attachment's raw JSON.
 * Unreadable stored JSON is skipped and does not fail the reply.
 */
#include "devserver/server/routes_conversations_records.h"

#include "core/records/chat_card.h"
#include "devserver/server/dev_accounts.h"
#include "devserver/server/dev_context.h"
#include "devserver/server/dev_request.h"
#include "imsdk/nim_message.h"

#include <QDateTime>
#include <QTimeZone>

namespace orvane {

namespace {

QString socialKindOf(const NimMessage &message)
{
    switch (message.messageType) {
    case NimMessageType::Image:
        return QStringLiteral("image");
    case NimMessageType::Audio:
        return QStringLiteral("audio");
    case NimMessageType::Video:
        return QStringLiteral("video");
    case NimMessageType::File:
        return QStringLiteral("file");
    case NimMessageType::Location:
        return QStringLiteral("location");
    // Both service-made types are shown as one kind, which devMessageJson keeps free of media.
    // Types not listed fall through to "text".
    case NimMessageType::Notification:
    case NimMessageType::Tip:
        return QStringLiteral("notice");
    default:
        return QStringLiteral("text");
    }
}

std::optional<Json> socialDecode(const std::optional<QString> &text)
{
    if (!text || text->trimmed().isEmpty())
        return std::nullopt;
    // Parses without exceptions; broken JSON and anything but an object give none, so callers can
    // look up keys straight away.
    Json decoded = Json::parse(utf8(*text), nullptr, false);
    if (decoded.is_discarded() || !decoded.is_object())
        return std::nullopt;
    return decoded;
}

} // namespace

QString devIsoTime(qint64 epochMs)
{
    // Rendered in UTC with milliseconds, so the text does not depend on the time zone of the host.
    return QDateTime::fromMSecsSinceEpoch(epochMs, QTimeZone::utc()).toString(Qt::ISODateWithMs);
}

DevReply devBadInput(const QString &msg)
{
    return DevReply::fail(400, 400, msg.isEmpty() ? QStringLiteral("请求参数有误") : msg);
}

bool devTextOrAbsent(const DevRequest &request, const char *key)
{
    // A body that is not an object has no members, so the key counts as absent.
    if (!request.body.is_object())
        return true;
    const auto found = request.body.find(key);
    return found == request.body.end() || found->is_null() || found->is_string();
}

std::optional<qint64> devPositiveId(const QString &text)
{
    bool ok = false;
    const qint64 value = text.toLongLong(&ok);
    // toLongLong accepts a leading "+", which is turned away here so that "+7" is not a second
    // spelling of 7. Zero, negative and overflowing numbers give none too.
    if (!ok || value <= 0 || text.startsWith(QLatin1Char('+')))
        return std::nullopt;
    return value;
}

Json devPersonJson(DevContext &context, const QString &accid)
{
    Json peer = Json::object();
    peer["accid"] = utf8(accid);
    // An unknown account still gives an object, with the accid alone. An empty avatar is left out
    // and not sent as an empty string.
    if (const auto account = context.accounts.byAccid(accid)) {
        peer["nickname"] = utf8(account->nickname);
        if (!account->avatar.isEmpty())
            peer["avatar_url"] = utf8(account->avatar);
    }
    return peer;
}

Json devMessageJson(DevContext &context, const NimMessage &message)
{
    const QString kind = socialKindOf(message);
    Json out = Json::object();
    // The server id goes out twice: as a number here and as its original text in server_msg_id.
    out["id"] = message.messageServerId.toLongLong();
    out["sender_accid"] = utf8(message.senderId);
    out["receiver_accid"] = utf8(message.receiverId);
    out["client_msg_id"] = utf8(message.messageClientId);
    out["server_msg_id"] = utf8(message.messageServerId);
    if (const auto sender = context.accounts.byAccid(message.senderId))
        out["sender_nickname"] = utf8(sender->nickname);
    out["sent_at"] = utf8(devIsoTime(message.createTime));
    out["status"] = "sent";
    const std::optional<Json> extension = socialDecode(message.serverExtension);
    std::optional<ChatCard> card;
    // A card that cannot be read leaves the message with the kind of its type and its own text.
    if (extension && extension->contains("card"))
        card = ChatCard::fromJson(extension->at("card"));
    QString body = message.text.value_or(QString());
    if (card) {
        out["kind"] = "card";
        out["card"] = card->toJson();
        // The preview replaces the stored text, so any words sent along with the card do not
        // appear in body.
        body = card->preview();
    } else {
        out["kind"] = utf8(kind);
    }
    out["body"] = utf8(body);
    // Passed on for plain texts alone; for a card the extension is already represented by the
    // "card" member.
    if (kind == QLatin1String("text") && !card && message.serverExtension)
        out["server_extension"] = utf8(*message.serverExtension);
    if (message.attachment && !message.attachment->raw.isEmpty()) {
        // A failed parse gives a discarded value, for which is_object is false, so neither member
        // is added.
        const Json raw = Json::parse(utf8(message.attachment->raw), nullptr, false);
        if (raw.is_object() && kind == QLatin1String("location"))
            out["location"] = raw;
        else if (raw.is_object() && kind != QLatin1String("notice") && kind != QLatin1String("text")) {
            // An attachment sent straight through the IM service carries the SDK's short size
            // keys ("w", "h"): the record answers with the product's own.
            Json media = raw;
            // A size already in the raw JSON wins over the attachment's field, and when neither
            // has one the key stays absent.
            if (!media.contains("width") && message.attachment->width)
                media["width"] = *message.attachment->width;
            if (!media.contains("height") && message.attachment->height)
                media["height"] = *message.attachment->height;
            out["media"] = media;
        }
    }
    return out;
}

} // namespace orvane
