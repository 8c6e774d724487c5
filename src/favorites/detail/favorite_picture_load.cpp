#include "favorites/detail/favorite_picture_load.h"

#include "core/transport/errors.h"

#include <QCoro/QCoroFuture>
#include <QtConcurrent/QtConcurrentRun>

namespace orvane {
namespace {

QImage favoritePictureDecode(const QByteArray &bytes) { return QImage::fromData(bytes); }

} // namespace

QCoro::Task<QImage> loadFavoritePicture(QString url, FavoritePictureOptions options)
{
    const bool allowed = options.allowed ? options.allowed(url) : chatMediaUrlAllowed(url);
    if (!allowed)
        throw StateError(QStringLiteral("图片地址不可用"));
    const QByteArray bytes = co_await readPublicBytes(url, options.download);
    // Big pictures take long enough to decode that the window would stall.
    const QImage image = bytes.size() > kFavoritePictureInlineDecodeBytes
                             ? co_await QtConcurrent::run(&favoritePictureDecode, bytes)
                             : favoritePictureDecode(bytes);
    if (image.isNull())
        throw FormatException(QStringLiteral("图片无法读取"));
    co_return image;
}

} // namespace orvane
