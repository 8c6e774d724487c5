/*
 * Registers the conversation, unread and search routes and carries out the one that sends a
 * message. A send resolves the conversation id to the caller's own row, checks the shape of the
 * body, looks for an already stored copy, builds a draft and hands it to the IM service inside a
 * transaction. The remaining handlers come from the other conversation sources and share the same
 * row lookup, message JSON and refusals. The tables those handlers query are ensured before the
 * first route is added.
 */
#include "core/records/chat_card.h"
#include "core/records/chat_location.h"
#include "core/records/chat_media.h"
#include "devserver/server/dev_context.h"
#include "devserver/server/dev_database.h"
#include "devserver/server/dev_router.h"
#include "devserver/server/dev_routes.h"
#include "devserver/server/routes_conversations_records.h"
#include "devserver/server/routes_conversations_rows.h"
#include "devserver/server/routes_friends_store.h"
#include "imsdk/nim_codes.h"
#include "imsdk/nim_conversation.h"
#include "imsdk_service/im_service_side.h"
#include "imsdk_service/service_conversations.h"
#include "imsdk_service/service_messages.h"
#include "imsdk_service/service_rules.h"
#include "imsdk_service/service_teams.h"

#include <QSet>
#include <exception>

namespace orvane {

namespace {

// The kinds a client may send. convSend tests against this set before drafting, so the fallbacks
// in the mappings below are reached by known kinds alone.
const QSet<QString> kConvSendKinds = {QStringLiteral("text"), QStringLiteral("image"), QStringLiteral("audio"),
                                  QStringLiteral("video"), QStringLiteral("file"), QStringLiteral("location"),
                                  QStringLiteral("card")};

NimMessageType convMessageTypeOf(const QString &kind)
{
    if (kind == QLatin1String("image"))
        return NimMessageType::Image;
    if (kind == QLatin1String("audio"))
        return NimMessageType::Audio;
    if (kind == QLatin1String("video"))
        return NimMessageType::Video;
    if (kind == QLatin1String("file"))
        return NimMessageType::File;
    if (kind == QLatin1String("location"))
        return NimMessageType::Location;
    // Both "text" and "card" end here: a card has no message type of its own and travels as a text
    // message with the card in its server extension.
    return NimMessageType::Text;
}

NimAttachmentKind convAttachmentKindOf(NimMessageType type)
{
    switch (type) {
    case NimMessageType::Image:
        return NimAttachmentKind::Image;
    case NimMessageType::Audio:
        return NimAttachmentKind::Audio;
    case NimMessageType::Video:
        return NimAttachmentKind::Video;
    case NimMessageType::Location:
        return NimAttachmentKind::Location;
    // File itself takes this branch. Text would too, but convDraftOf asks for an attachment kind
    // only when the body has to carry media.
    default:
        return NimAttachmentKind::File;
    }
}

// The message a send body describes, or the user text of why it cannot be sent.
struct ConvDraft
{
    NimMessage message;
    // Empty means the draft can be sent. When it is set, the message may be half filled and must
    // not be used.
    QString refusal;
};

// Builds the part that belongs to the kind first, then the card, then the extension that both may
// have contributed to. Each failure returns at once with a refusal text, which convSend turns into
// a 400. Nothing is stored or sent here.
ConvDraft convDraftOf(const DevContext &context, const DevRequest &request, const QString &kind)
{
    ConvDraft draft;
    NimMessage &message = draft.message;
    message.messageType = convMessageTypeOf(kind);
    message.messageClientId = request.text("client_msg_id").trimmed();
    // Collects what ends up in serverExtension: the client's own object for a text, plus the card
    // when there is one.
    Json extension = Json::object();
    if (kind == QLatin1String("text")) {
        const QString text = request.text("text");
        if (const auto refused = context.im->rules().textRefusal(ServiceTextField::MessageText, text)) {
            draft.refusal = *refused;
            return draft;
        }
        message.text = text;
        const QString extra = request.text("server_extension");
        if (!extra.isEmpty()) {
            // With exceptions switched off, broken JSON comes back as a discarded value. An array
            // or a bare number is valid JSON but is refused as well, because the card is added
            // below by key.
            const Json decoded = Json::parse(utf8(extra), nullptr, false);
            if (decoded.is_discarded() || !decoded.is_object()) {
                draft.refusal = QStringLiteral("消息扩展格式错误");
                return draft;
            }
            extension = decoded;
        }
    } else if (kind == QLatin1String("location")) {
        // An absent member and one that does not parse end in the same refusal.
        const auto location = request.has("location") ? parseLocationMap(request.body.at("location")) : std::nullopt;
        if (!location) {
            draft.refusal = QStringLiteral("位置信息无效");
            return draft;
        }
        NimAttachment attachment;
        attachment.kind = NimAttachmentKind::Location;
        attachment.latitude = location->lat;
        attachment.longitude = location->lng;
        attachment.address = location->title;
        // The attachment keeps the location twice: as separate fields, and as JSON in raw, which
        // is what devMessageJson reads back for the "location" member.
        attachment.raw = qs(location->toJson().dump());
        message.attachment = attachment;
    } else if (kind != QLatin1String("card")) {
        // Image, audio, video and file share this branch. A card is kept out of it because it
        // needs no media.
        std::optional<ChatMedia> media;
        try {
            media = request.has("media") ? ChatMedia::fromJson(request.body.at("media")) : std::nullopt;
        } catch (const std::exception &) {
            // A member of the wrong JSON type can throw while it is read; that counts as missing
            // media, so the client gets a 400 text and the exception does not leave the handler.
            media.reset();
        }
        if (!media) {
            draft.refusal = QStringLiteral("缺少媒体文件");
            return draft;
        }
        NimAttachment attachment;
        attachment.kind = convAttachmentKindOf(message.messageType);
        attachment.url = media->url;
        attachment.name = media->name;
        attachment.size = media->size;
        attachment.ext = media->ext;
        // An empty checksum is left unset, so that a reader of the attachment can tell "none
        // given" from a value.
        if (!media->md5.isEmpty())
            attachment.md5 = media->md5;
        attachment.width = media->width;
        attachment.height = media->height;
        // The cast comes before the multiplication, so the product is formed in 64 bits: a dur of
        // 3 is stored as a duration of 3000. Without a dur the duration stays unset.
        if (media->dur)
            attachment.duration = qint64(*media->dur) * 1000;
        // The client names a file by its url, so there is nothing left to upload when the message
        // is sent.
        attachment.uploadState = NimAttachmentUploadState::Succeeded;
        attachment.raw = qs(media->toJson(kind).dump());
        message.attachment = attachment;
    }
    // Looked at for every kind, so an image or a text can carry a card too. A null card counts as
    // absent, which the "card" kind refuses further down.
    if (request.has("card") && !request.body.at("card").is_null()) {
        const auto card = ChatCard::fromJson(request.body.at("card"));
        if (!card) {
            draft.refusal = QStringLiteral("名片信息无效");
            return draft;
        }
        // Replaces a "card" key that the client put into server_extension itself; the checked card
        // wins.
        extension["card"] = card->toJson();
        // A "card" send has set no text, so the preview becomes its text. Text the user typed
        // alongside a card is kept.
        if (message.messageType == NimMessageType::Text && message.text.value_or(QString()).isEmpty())
            message.text = card->preview();
    } else if (kind == QLatin1String("card")) {
        draft.refusal = QStringLiteral("名片信息无效");
        return draft;
    }
    // Stays unset for an empty object, so a text sent with "{}" as its extension is stored like
    // one sent without.
    if (!extension.empty())
        message.serverExtension = qs(extension.dump());
    return draft;
}

// Answers with the stored message, whether this call sent it or an earlier one did. The checks run
// from cheap to costly, and the IM service is asked to send last.
DevReply convSend(DevContext &context, DevRequest &request)
{
    const auto row = convFind(context, request.account, request.args.value(0));
    if (!row)
        return convNotFound();
    // Wrong types are turned away before the values are read as text. Absent and null pass here;
    // the ones that are required fail on being empty below.
    for (const char *key : {"client_msg_id", "kind", "text", "server_extension", "server_msg_id"}) {
        if (!devTextOrAbsent(request, key))
            return devBadInput();
    }
    if (request.has("delivered") && !request.body.at("delivered").is_boolean())
        return devBadInput();
    const QString kind = request.text("kind");
    const QString clientId = request.text("client_msg_id").trimmed();
    // The client id is mandatory because the duplicate search below depends on it.
    if (clientId.isEmpty() || clientId.size() > 128 || !kConvSendKinds.contains(kind))
        return devBadInput();
    // Membership is tested before the duplicate search, so someone who has left a team gets 403
    // even when retrying a message that was stored earlier.
    if (row->type != NimConversationType::P2p && !context.im->teams().member(row->target, request.account))
        return DevReply::fail(403, 403, QStringLiteral("你不能在此会话中发言"));

    const QString key = ServiceMessages::keyOf(request.account, row->type, row->target);
    // A retried send, or the record of one that already went out through the IM service, is
    // the message already stored: one store, so nothing is sent twice.
    const QString serverId = request.text("server_msg_id").trimmed();
    for (const NimMessage &stored : context.im->messages().visibleFor(request.account, key)) {
        // Client ids are chosen by clients, so another member's message may bear the same one; a
        // match counts just among the caller's own.
        if (stored.senderId != request.account)
            continue;
        // The server id is compared only when the request gave one, so that an empty id never
        // matches a stored message.
        if (stored.messageClientId == clientId || (!serverId.isEmpty() && stored.messageServerId == serverId))
            return DevReply::ok(devMessageJson(context, stored));
    }
    // Drafted after the duplicate search: a retry is answered from the store without its body
    // being validated again.
    ConvDraft draft = convDraftOf(context, request, kind);
    if (!draft.refusal.isEmpty())
        return devBadInput(draft.refusal);
    // The IM service holds this send to the same rules as an IM client's (friendship, blocks,
    // mutes, windows, the team's lock, cards) and answers with the user's text.
    auto batch = context.im->transaction();
    const auto sent = context.im->messages().send(request.account, QString(), row->imId, draft.message);
    if (!sent.ok()) {
        const QString why = sent.desc.value_or(QString());
        // An invalid parameter becomes a 400, and a refusal keeps the service's code as the HTTP
        // status. Any other failure is reported as a missing conversation.
        if (sent.code == nimcode::kParameterInvalid)
            return devBadInput(why);
        if (sent.code == nimcode::kForbidden || sent.code == nimcode::kUnavailable)
            return DevReply::fail(sent.code, sent.code, why);
        return convNotFound();
    }
    // Reached only after a successful send; the refusals above return without committing.
    batch.commit();
    return DevReply::ok(devMessageJson(context, sent.data.value_or(draft.message)));
}

} // namespace

// The handlers hold the context by reference, so it has to outlive the router.
void addConversationRoutes(DevRouter &router, DevContext &context)
{
    convEnsureTables(context.db);
    ensureFriendTables(context.db);
    const QString base = QStringLiteral("/api/v1/conversations");
    router.add(QStringLiteral("GET"), base, DevAuth::Bearer,
               [&context](DevRequest &request) { return convList(context, request); });
    router.add(QStringLiteral("POST"), base, DevAuth::Bearer,
               [&context](DevRequest &request) { return convOpen(context, request); });
    // Each "{}" reaches the handler by position in request.args: the conversation id is value 0,
    // and the message id of the reads route is value 1.
    router.add(QStringLiteral("DELETE"), base + QStringLiteral("/{}"), DevAuth::Bearer,
               [&context](DevRequest &request) { return convDelete(context, request); });
    router.add(QStringLiteral("GET"), base + QStringLiteral("/{}/messages"), DevAuth::Bearer,
               [&context](DevRequest &request) { return convMessages(context, request); });
    router.add(QStringLiteral("POST"), base + QStringLiteral("/{}/messages"), DevAuth::Bearer,
               [&context](DevRequest &request) { return convSend(context, request); });
    router.add(QStringLiteral("POST"), base + QStringLiteral("/{}/read"), DevAuth::Bearer,
               [&context](DevRequest &request) { return convMarkRead(context, request); });
    router.add(QStringLiteral("GET"), base + QStringLiteral("/{}/messages/{}/reads"), DevAuth::Bearer,
               [&context](DevRequest &request) { return convReceipt(context, request); });
    router.add(QStringLiteral("GET"), QStringLiteral("/api/v1/unread"), DevAuth::Bearer,
               [&context](DevRequest &request) { return convUnreadTotal(context, request); });
    router.add(QStringLiteral("GET"), QStringLiteral("/api/v1/messages/search"), DevAuth::Bearer,
               [&context](DevRequest &request) { return convSearch(context, request); });
}

} // namespace orvane
