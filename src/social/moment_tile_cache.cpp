#include "social/moment_tile_cache.h"

#include "core/transport/public_download.h"

#include "media/pictures/bounded_picture.h"

#include <QCoro/QCoroFuture>
#include <QUrl>
#include <QtConcurrent/QtConcurrentRun>
#include <cmath>

namespace orvane {

QImage decodeMomentTile(const QByteArray &bytes, QSize target)
{
    const QImage image = media::decodeBoundedPicture(bytes, target, media::ScaledFit::Cover, kMomentTileMaxBytes);
    if (image.isNull())
        return {};
    // One pixel format for every tile: the painter draws it without converting per frame.
    return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

QSize momentTileDecodeSize(QSize logical, double dpr)
{
    if (!std::isfinite(dpr))
        return logical;
    const int width = int(std::lround(logical.width() * dpr));
    const int height = int(std::lround(logical.height() * dpr));
    if (width < 1 || height < 1)
        return logical;
    return QSize(width, height);
}

MomentTileCache::MomentTileCache(qint64 budgetBytes, QObject *parent)
    : QObject(parent), images_(qsizetype(std::max<qint64>(1, budgetBytes)))
{
}

MomentTileCache::~MomentTileCache()
{
    *alive_ = false;
}

MomentTileCache &MomentTileCache::shared()
{
    // Process-wide on purpose: decoded pictures are the one memory cost of the moments lists,
    // and a single budget keeps every open list under it together.
    static MomentTileCache *cache = new MomentTileCache();
    return *cache;
}

QString MomentTileCache::keyOf(const QString &url, QSize size)
{
    return QString::number(size.width()) + u'x' + QString::number(size.height()) + u' ' + url;
}

MomentTileCache::State MomentTileCache::state(const QString &url, QSize size) const
{
    const QString key = keyOf(url, size);
    if (images_.contains(key))
        return State::ready;
    if (loading_.contains(key))
        return State::loading;
    if (failed_.contains(key))
        return State::failed;
    return State::missing;
}

QImage MomentTileCache::image(const QString &url, QSize size)
{
    const QString key = keyOf(url, size);
    if (const QImage *hit = images_.object(key))
        return *hit;
    if (!loading_.contains(key) && !failed_.contains(key)) {
        loading_.insert(key);
        load(url, size, key);
    }
    return {};
}

void MomentTileCache::clear()
{
    images_.clear();
    failed_.clear();
}

QCoro::Task<void> MomentTileCache::load(QString url, QSize size, QString key)
{
    const std::shared_ptr<bool> alive = alive_;
    QByteArray bytes;
    const QUrl address(url);
    const bool web = address.scheme() == QStringLiteral("http") || address.scheme() == QStringLiteral("https");
    if (web) {
        try {
            if (fetch_) {
                bytes = co_await fetch_(url);
            } else {
                PublicDownloadOptions options;
                options.maxBytes = kMomentTileMaxBytes;
                bytes = co_await readPublicBytes(url, options);
            }
        } catch (...) {
            bytes.clear();
        }
    }
    if (!*alive)
        co_return;
    // A large photo takes tens of milliseconds to decode even scaled: off the UI thread.
    QImage image;
    if (!bytes.isEmpty())
        image = co_await QtConcurrent::run(&decodeMomentTile, bytes, size);
    if (!*alive)
        co_return;
    loading_.remove(key);
    if (image.isNull() || image.sizeInBytes() > qint64(images_.maxCost())) {
        failed_.insert(key);
    } else {
        images_.insert(key, new QImage(image), std::max<qsizetype>(1, image.sizeInBytes()));
    }
    Q_EMIT ready(url);
}

} // namespace orvane

#include "moc_moment_tile_cache.cpp"
