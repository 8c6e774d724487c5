#include "favorites/detail/favorite_picture_load.h"

#include "core/transport/errors.h"
#include "im/favourites/favourite_storage_read.h"

#include <QCoro/QCoroFuture>
#include <QtConcurrent/QtConcurrentRun>

namespace orvane {
namespace {

QImage favoritePictureDecode(const QByteArray &bytes) { return QImage::fromData(bytes); }

} // namespace

QCoro::Task<QImage> loadFavoritePicture(QString url, FavoritePictureOptions options)
{
    QByteArray bytes;
    if (favouriteStorageOwns(options.storage, url)) {
        // The IM service's storage serves its files only with the session's transfer token,
        // which its download adds; the address never goes out as a public download.
        bytes = co_await readFavouriteStorageBytes(options.storage, url, options.download.maxBytes);
    } else {
        const bool allowed = options.allowed ? options.allowed(url) : chatMediaUrlAllowed(url);
        if (!allowed)
            throw StateError(QStringLiteral("图片地址不可用"));
        bytes = co_await readPublicBytes(url, options.download);
    }
    // Big pictures take long enough to decode that the window would stall.
    const QImage image = bytes.size() > kFavoritePictureInlineDecodeBytes
                             ? co_await QtConcurrent::run(&favoritePictureDecode, bytes)
                             : favoritePictureDecode(bytes);
    if (image.isNull())
        throw FormatException(QStringLiteral("图片无法读取"));
    co_return image;
}

} // namespace orvane
