/*
 * Supplies the map thumbnails of location messages and opens their place in a map. pictureOf()
 * returns a kept picture or starts load(), which finds or downloads the file, decodes it on a
 * worker, puts the pixmap into memory_ and emits changed(); asking again then yields the picture.
 * thumbs_ holds the progress for each message id, but not the picture, which memory_ may drop at
 * any time. Each load carries its own generation number, and one that no longer matches its entry
 * ends without effect.
 */
#include "chat/media/chat_location_thumbs.h"

#include "chat/media/chat_image_decode.h"
#include "chat/media/chat_image_loader.h"
#include "chat/media/chat_image_memory.h"
#include "chat/rows/chat_row_location.h"
#include "media/location/location_services.h"
#include "media/pictures/chat_image_cache.h"

#include <QCoro/QCoroFuture>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

namespace orvane {

const QString ChatLocationThumbs::kOpenFailedText = QStringLiteral("无法打开地图，请稍后重试");

// A memory passed in is only borrowed and must outlive this object.
ChatLocationThumbs::ChatLocationThumbs(ChatImageFetcher &fetcher, ChatImageMemory *memory, QObject *parent)
    : QObject(parent), fetcher_(fetcher), ownMemory_(memory ? nullptr : std::make_unique<ChatImageMemory>()),
      memory_(memory ? memory : ownMemory_.get())
{
}

ChatLocationThumbs::~ChatLocationThumbs() = default;

bool ChatLocationThumbs::chinaMaps() const { return media::deviceRegionUsesChinaMaps(regionTag_); }

ChatRowMediaState ChatLocationThumbs::stateOf(const ChatMessage &message) const
{
    ChatRowMediaState state;
    state.chinaMaps = chinaMaps();
    // Without a point there is nothing to draw, so the card reads as failed and no load is ever
    // started.
    if (!chatLocationHasPoint(message.location)) {
        state.failed = true;
        return state;
    }
    const auto found = thumbs_.constFind(message.clientMsgId);
    const Load load = found == thumbs_.constEnd() ? Load::none : found->load;
    // An entry not yet asked for also counts as busy, since the first pictureOf() starts its load.
    state.busy = load == Load::none || load == Load::loading;
    state.failed = load == Load::failed;
    state.hasPicture = load == Load::loaded;
    return state;
}

// Null when the entry is gone or belongs to a newer load. The pointer lasts only until thumbs_
// changes, so load() asks again after each wait instead of keeping it.
ChatLocationThumbs::Thumb *ChatLocationThumbs::current(const QString &clientMsgId, int generation)
{
    const auto found = thumbs_.find(clientMsgId);
    return found == thumbs_.end() || found->generation != generation ? nullptr : &*found;
}

std::optional<QPixmap> ChatLocationThumbs::pictureOf(const ChatMessage &message, int width, qreal ratio)
{
    if (!chatLocationHasPoint(message.location))
        return std::nullopt;
    Thumb &thumb = thumbs_[message.clientMsgId];
    // A loaded picture that memory_ has dropped falls through to a new load, with the same attempt
    // and pixel size as before.
    if (thumb.load == Load::loaded) {
        if (std::optional<QPixmap> picture = memory_->find(thumb.pictureKey))
            return picture;
    } else if (thumb.load != Load::none) {
        return std::nullopt;
    }
    // A thumbnail is fetched once per attempt, at the size its card had then: a resized card
    // scales it rather than asking the map service again at every width.
    if (thumb.load == Load::none)
        thumb.pixels = chatLocationThumbPixels(width, ratio);
    thumb.load = Load::loading;
    // Must be set before load(), which runs at once up to its first wait and looks its entry up by
    // this number.
    thumb.generation = ++generations_;
    load(message.clientMsgId, thumb.generation, *message.location, thumb.pixels, ratio);
    return std::nullopt;
}

void ChatLocationThumbs::retry(const QString &clientMsgId)
{
    Thumb &thumb = thumbs_[clientMsgId];
    // The attempt is part of the lookup key, the address request and the picture key, so a retry
    // doesn't pick up the earlier attempt's picture. Nothing is fetched until pictureOf() is
    // called again.
    thumb.attempt += 1;
    thumb.load = Load::none;
    // A load of the earlier attempt that still runs is dropped when it ends.
    thumb.generation = ++generations_;
    Q_EMIT changed(clientMsgId);
}

int ChatLocationThumbs::attemptOf(const QString &clientMsgId) const
{
    const auto found = thumbs_.constFind(clientMsgId);
    return found == thumbs_.constEnd() ? 0 : found->attempt;
}

QCoro::Task<void> ChatLocationThumbs::load(QString clientMsgId, int generation, ChatLocation location, QSize pixels,
                                           qreal ratio)
{
    QPointer<ChatLocationThumbs> self(this);
    // Not null here: pictureOf() has just stored this generation, and nothing has been awaited
    // yet.
    const int attempt = current(clientMsgId, generation)->attempt;
    const QString key = QStringLiteral("chatLocationThumb-") + QString::number(attempt);
    // The address may carry the map service's key: it is never logged.
    const QString url = media::staticMapThumbUrl(attempt, chinaMaps(), pixels.height(), pixels.width(), location.lat,
                                                 location.lng);
    lastKey_ = key;
    lastUrl_ = url;
    ChatImageFetcher *fetcher = &fetcher_;
    std::optional<QString> path;
    try {
        auto lookup = fetcher->lookup(key, std::nullopt, url, std::nullopt);
        path = co_await lookup;
        // Checked before the download as well, so a load replaced during its lookup fetches
        // nothing.
        if (!self || !current(clientMsgId, generation))
            co_return;
        // When fetching is off, the return below leaves the entry loading: stateOf() keeps saying
        // busy and pictureOf() starts no second load.
        if (!path || path->isEmpty()) {
            // Under the test harness nothing is fetched on its own: the placeholder stays.
            if (!fetcher->autoFetch())
                co_return;
            auto download = fetcher->download(key, [](std::optional<double>) {}, url, media::kBubbleRole);
            path = co_await download;
        }
    } catch (...) {
        path.reset();
    }
    if (!self || !current(clientMsgId, generation))
        co_return;
    // Without a path this keeps its null image, so a failed download and an undecodable file both
    // end as failed.
    ChatImageDecoded decoded;
    if (path && !path->isEmpty()) {
        ChatImageDecodeRequest request;
        request.path = *path;
        request.frame = pixels;
        request.ratio = ratio;
        // The worker holds only its own copies: these thumbnails may be gone before it ends.
        QFuture<ChatImageDecoded> future = QtConcurrent::run(&chatImageDecodePool(), &decodeChatImage, request);
        decoded = co_await future;
    }
    Thumb *thumb = self ? current(clientMsgId, generation) : nullptr;
    if (!thumb)
        co_return;
    if (decoded.image.isNull()) {
        thumb->load = Load::failed;
    } else {
        // Message "m1", attempt 0, at 480 by 240 gives "chatLocationThumb:m1#0@480x240".
        thumb->pictureKey = QStringLiteral("chatLocationThumb:%1#%2@%3x%4")
                                .arg(clientMsgId)
                                .arg(attempt)
                                .arg(pixels.width())
                                .arg(pixels.height());
        memory_->insert(thumb->pictureKey, QPixmap::fromImage(decoded.image));
        thumb->load = Load::loaded;
    }
    // Both signals also follow a failed load; stateOf() tells the outcomes apart.
    Q_EMIT changed(clientMsgId);
    Q_EMIT pictureReady(clientMsgId);
}

// The message is taken by value because the coroutine may outlive the caller's copy. One whose
// status is failed opens nothing and gives no notice.
QCoro::Task<void> ChatLocationThumbs::openMap(ChatMessage message)
{
    if (message.status == QLatin1String("failed"))
        co_return;
    QPointer<ChatLocationThumbs> self(this);
    if (chatLocationHasPoint(message.location)) {
        const ChatLocationCardView view = chatLocationCardView(message);
        const QStringList links = media::mapLaunchUrls(chinaMaps(), media::MapLaunchPlatform::web, view.title,
                                                       message.location->lat, message.location->lng);
        // Links are tried in order until one opens. A missing point, or no link that opens, ends
        // in the notice below.
        for (const QString &link : links) {
            bool opened = false;
            try {
                auto open = media::openLocationUrl(link);
                opened = co_await open;
            } catch (...) {
                opened = false; // the next link is tried
            }
            if (opened)
                co_return;
        }
    }
    // Opening a link may outlast this object, so it is checked before the signal; the loop itself
    // touches no member.
    if (self)
        Q_EMIT self->notice(kOpenFailedText);
}

} // namespace orvane

#include "moc_chat_location_thumbs.cpp"
