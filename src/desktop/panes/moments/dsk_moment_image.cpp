/*
 * Shows one picture in a rounded tile, taken either from an address through the shared
 * MomentTileCache or from bytes decoded on the spot. The widget stores no load state: state()
 * derives it from the address, the size and the cache. The cache's ready signal asks for a
 * repaint, and painting then fetches the tile again. The fetch coroutine is a separate path with
 * its own cache, keyed by address.
 */
#include "desktop/panes/moments/dsk_moment_image.h"

#include "ui/theme/app_colors.h"
#include "core/transport/public_download.h"
#include "desktop/panes/moments/dsk_moment_icons.h"
#include "media/pictures/bounded_picture.h"
#include "social/moment_tile_cache.h"

#include <QCache>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>

namespace orvane {
namespace {

// Cost in kibibytes of decoded pixels: about 48 MiB of pictures.
QImage dskMomentDecode(const QByteArray &bytes)
{
    return media::decodeImageScaled(bytes, QSize(media::kShownPictureMaxEdge, media::kShownPictureMaxEdge),
                                    media::ScaledFit::Inside);
}

QCache<QString, QImage> &dskMomentImageCache()
{
    // The limit is in the unit insert() passes as cost, KiB. QCache does no locking, so its users
    // must stay on one thread.
    static QCache<QString, QImage> cache(48 * 1024);
    return cache;
}

} // namespace

QCoro::Task<QImage> dskMomentFetchImage(QString url)
{
    // Copies the image out, since a later insert may delete the cached object; the copy shares its
    // pixels.
    if (const QImage *hit = dskMomentImageCache().object(url))
        co_return QImage(*hit);
    QImage image;
    try {
        image = dskMomentDecode(co_await readPublicBytes(url));
    } catch (...) {
        co_return QImage();
    }
    // A 1000 by 1000 picture at four bytes a pixel costs 3906; the minimum of 1 makes tiny ones
    // count too. The cache owns the new object and may delete it at once if it is too large, so
    // the local image is what gets returned. Failed reads are not stored, and a later call tries
    // again.
    if (!image.isNull())
        dskMomentImageCache().insert(url, new QImage(image), std::max<qsizetype>(1, image.sizeInBytes() / 1024));
    co_return image;
}

DskMomentImage::DskMomentImage(const SkinPalette &palette, double radius, QWidget *parent)
    : QWidget(parent), grey_(palette.neutralFill), text_(palette.textHint), radius_(radius)
{
    // The cache is shared, so the signal also arrives for other tiles' addresses and is filtered
    // here.
    connect(&MomentTileCache::shared(), &MomentTileCache::ready, this, [this](const QString &url) {
        if (url == url_)
            update();
    });
}

void DskMomentImage::setSource(const QString &url)
{
    image_ = QImage();
    bytesShown_ = false;
    url_ = url;
    // The result is dropped: the call is there to start the load before the first paint.
    if (!url_.isEmpty())
        tile();
    update();
}

void DskMomentImage::setBytes(const QByteArray &bytes)
{
    url_.clear();
    image_ = dskMomentDecode(bytes);
    bytesShown_ = true;
    iconOnFail_ = true;
    update();
}

QSize DskMomentImage::decodeSize() const
{
    return momentTileDecodeSize(size(), devicePixelRatioF());
}

QImage DskMomentImage::tile()
{
    if (url_.isEmpty() || width() < 1 || height() < 1)
        return {};
    return MomentTileCache::shared().image(url_, decodeSize());
}

DskMomentImage::State DskMomentImage::state() const
{
    // Bytes come first because setBytes clears the address, which would otherwise read as blank.
    if (bytesShown_)
        return image_.isNull() ? State::failed : State::ready;
    if (url_.isEmpty())
        return State::blank;
    // Without a size there is no decode size to ask the cache for, so an address counts as loading
    // until the widget is laid out.
    if (width() < 1 || height() < 1)
        return State::loading;
    switch (MomentTileCache::shared().state(url_, decodeSize())) {
    case MomentTileCache::State::ready:
        return State::ready;
    case MomentTileCache::State::failed:
        return State::failed;
    default:
        return State::loading;
    }
}

void DskMomentImage::resizeEvent(QResizeEvent *)
{
    // The cache is asked by decode size, so a new size needs its own request.
    tile();
}

QString DskMomentImage::placeholderText() const
{
    switch (state()) {
    case State::blank:
        return QStringLiteral("无图片");
    case State::failed:
        return iconOnFail_ ? QString() : QStringLiteral("加载失败");
    default:
        return QString();
    }
}

void DskMomentImage::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(rect()), radius_, radius_);
    painter.setClipPath(clip);
    const QImage shown = bytesShown_ ? image_ : tile();
    if (!shown.isNull()) {
        // Cropped to fill: the image's centre part that has the widget's aspect.
        const QSizeF target = QSizeF(size()).scaled(shown.size(), Qt::KeepAspectRatio);
        // For a 400 by 200 image in a 100 by 100 widget, target is 200 by 200 and the source
        // starts at (100, 0), cutting 100 pixels off each side.
        const QRectF source(QPointF((shown.width() - target.width()) / 2, (shown.height() - target.height()) / 2),
                            target);
        painter.drawImage(QRectF(rect()), shown, source);
        return;
    }
    painter.fillRect(rect(), grey_);
    if (state() == State::failed && iconOnFail_) {
        // Half the shorter side, at most 24: a tile of 40 by 30 gets an icon of 15.
        const double side = std::min(24, std::min(width(), height()) / 2);
        paintDskMomentIcon(painter, DskMomentIcon::image,
                           QRectF((width() - side) / 2, (height() - side) / 2, side, side), text_);
        return;
    }
    const QString text = placeholderText();
    if (!text.isEmpty()) {
        QFont small = font();
        small.setPixelSize(12);
        painter.setFont(small);
        painter.setPen(text_);
        painter.drawText(rect(), Qt::AlignCenter, text);
    }
}

} // namespace orvane
