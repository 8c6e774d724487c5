/*
 * Works out what a favourited message is stored as, without storing it. The IM collection gets a
 * type number and a JSON text, the product server gets a payload, and both are keyed from the same
 * ids. After the two saves, favoriteSnack turns their results into the text to show.
 */
#include "im/favourites/favourite_messages.h"

#include "core/base/json.h"
#include "core/base/text_cut.h"

namespace orvane {
namespace {

const QString kFavouritePlaceholderSuffix = QStringLiteral("（占位消息只存了摘要，没有原文件）");

// The server can fetch media from these; a local path or another scheme it cannot.
bool favouriteCoreFileUrl(const QString &url)
{
    return url.startsWith(QStringLiteral("http://")) || url.startsWith(QStringLiteral("https://"))
        || url.startsWith(QStringLiteral("/files/"));
}

std::optional<QString> favouriteServerMsgId(const ChatMessage &message)
{
    // An empty id is treated like a missing one, so callers have a single case to test.
    if (!message.serverMsgId || message.serverMsgId->isEmpty())
        return std::nullopt;
    return message.serverMsgId;
}

} // namespace

int collectionTypeOf(const QString &kind)
{
    if (kind == QStringLiteral("image"))
        return 1002;
    if (kind == QStringLiteral("audio"))
        return 1003;
    if (kind == QStringLiteral("video"))
        return 1004;
    if (kind == QStringLiteral("file"))
        return 1005;
    if (kind == QStringLiteral("location"))
        return 1006;
    // Text shares this number with every kind not listed above.
    return 1001;
}

FavoriteCorePayload favoriteCorePayload(const ChatMessage &message, const QString &source)
{
    FavoriteCorePayload payload;
    payload.source = source == QStringLiteral("group") ? QStringLiteral("group") : QStringLiteral("chat");
    // An image or file whose address does not qualify is not dropped: it goes on to the text form
    // below.
    if (message.isImage() || message.isFile()) {
        const QString url = message.media ? message.media->url.trimmed() : QString();
        if (favouriteCoreFileUrl(url)) {
            payload.favType = message.kind;
            payload.url = url;
            return payload;
        }
    }
    const QString body = message.body.trimmed();
    payload.favType = QStringLiteral("text");
    // With a blank body the kind stands in, so an image with neither caption nor usable address is
    // stored as the text of its kind.
    payload.content = body.isEmpty() ? message.kind : body;
    return payload;
}

QString favoriteUniqueKey(const ChatMessage &message)
{
    if (!message.clientMsgId.isEmpty())
        return message.clientMsgId;
    if (const auto serverId = favouriteServerMsgId(message))
        return *serverId;
    // The prefix marks a key made from the product-server id: id 42 gives "m42".
    return QStringLiteral("m") + QString::number(message.id);
}

QString favoriteCollectionData(const ChatMessage &message, bool placeholder)
{
    Json data = Json::object();
    data["kind"] = utf8(message.kind);
    data["body"] = utf8(cutToCodeUnits(message.body, kFavoriteBodyLimit));
    data["client_msg_id"] = utf8(message.clientMsgId);
    const auto serverId = favouriteServerMsgId(message);
    // A missing id is written as null, so the field is present either way.
    data["server_msg_id"] = serverId ? Json(utf8(*serverId)) : Json(nullptr);
    data["placeholder"] = placeholder;
    // With the strict handler, dump throws on invalid UTF-8; this one writes a replacement
    // character instead. The -1 keeps the JSON on one line.
    return qs(data.dump(-1, ' ', false, Json::error_handler_t::replace));
}

QString favoriteSnack(FavoriteOutcome outcome, bool placeholder)
{
    const QString suffix = placeholder ? kFavouritePlaceholderSuffix : QString();
    // Tested first, because each single test below would also hold when both saves worked.
    if (outcome.sdkSaved && outcome.coreSaved)
        return QStringLiteral("已收藏") + suffix;
    if (outcome.coreSaved)
        return QStringLiteral("已放入我的收藏（云信收藏未同步）") + suffix;
    if (outcome.sdkSaved)
        return QStringLiteral("已收藏到云信（我的收藏未写入）") + suffix;
    return QStringLiteral("收藏没有成功");
}

} // namespace orvane
