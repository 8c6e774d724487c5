#include "im/favourites/favourite_forward.h"

#include "core/api/core_client.h"
#include "core/base/time_source.h"
#include "im/favourites/favourite_storage_read.h"

namespace orvane {

QCoro::Task<FavoriteForwardReceipt> sendFavoriteForward(QString token, qint64 conversationId,
                                                        std::shared_ptr<CoreClient> client, FavoriteItem favourite,
                                                        FavoriteForwardOptions options)
{
    const ChatMediaUrlCheck publicAllowed =
        options.mediaUrlAllowed ? options.mediaUrlAllowed : ChatMediaUrlCheck(&chatMediaUrlAllowed);
    // A file of the IM storage is re-sent under its own address: the message that carries it
    // is what lets the recipients fetch it from the storage.
    const QPointer<NimStorageService> storage = options.storage;
    const ChatMediaUrlCheck allowed = [storage, publicAllowed](const QString &url) {
        return favouriteStorageOwns(storage, url) || publicAllowed(url);
    };
    const FavoriteUrlCompletion absoluteUrl = [client](const QString &path) { return client->absoluteUrl(path); };

    std::optional<QByteArray> bytes;
    if (favourite.favType == QStringLiteral("image") || favourite.favType == QStringLiteral("file")) {
        const QString url = favourite.url.value_or(QString()).trimmed();
        const QString address = url.isEmpty() ? QString() : absoluteUrl(url);
        if (!address.isEmpty())
            bytes = co_await readFavouriteMediaBytes(storage, address, publicAllowed, options.download);
    }

    const FavoriteForwardDraft draft = buildFavoriteForward(absoluteUrl, bytes, favourite, allowed);
    bytes.reset(); // up to 100 MiB: not kept while the message is sent

    const Clock &clock = options.clock ? *options.clock : systemClock();
    const QString clientMsgId = QStringLiteral("fav%1-%2").arg(favourite.id).arg(clock.nowMicros());
    SendMessageOptions message;
    message.text = draft.text;
    message.media = draft.media;
    co_await client->sendMessage(token, clientMsgId, conversationId, draft.kind, message);
    co_return FavoriteForwardReceipt{};
}

} // namespace orvane
