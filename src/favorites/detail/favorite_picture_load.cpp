#include "favorites/detail/favorite_picture_load.h"

#include "core/transport/errors.h"
#include "im/favourites/favourite_storage_read.h"
#include "media/pictures/bounded_picture.h"

#include <QCoro/QCoroFuture>
#include <QtConcurrent/QtConcurrentRun>

namespace orvane {
namespace {

QImage favoritePictureDecode(const QByteArray &bytes)
{
    return media::decodeImageScaled(bytes, QSize(media::kShownPictureMaxEdge, media::kShownPictureMaxEdge),
                                    media::ScaledFit::Inside);
}

} // namespace

QCoro::Task<QImage> loadFavoritePicture(QString url, FavoritePictureOptions options)
{
    // The IM service's storage serves its files only with the session's transfer token, which
    // its download adds.
    const std::optional<QByteArray> read = co_await readFavouriteMediaBytes(
        options.storage, url, options.allowed ? options.allowed : ChatMediaUrlCheck(&chatMediaUrlAllowed),
        options.download);
    if (!read)
        throw StateError(QStringLiteral("图片地址不可用"));
    const QByteArray &bytes = *read;
    // Big pictures take long enough to decode that the window would stall.
    const QImage image = bytes.size() > kFavoritePictureInlineDecodeBytes
                             ? co_await QtConcurrent::run(&favoritePictureDecode, bytes)
                             : favoritePictureDecode(bytes);
    if (image.isNull())
        throw FormatException(QStringLiteral("图片无法读取"));
    co_return image;
}

} // namespace orvane
