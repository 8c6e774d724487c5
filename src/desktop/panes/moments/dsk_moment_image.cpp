#include "desktop/panes/moments/dsk_moment_image.h"

#include "ui/theme/app_colors.h"
#include "core/transport/public_download.h"
#include "desktop/panes/moments/dsk_moment_icons.h"

#include <QCache>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>

namespace orvane {
namespace {

// Cost in kibibytes of decoded pixels: about 48 MiB of pictures.
QCache<QString, QImage> &dskMomentImageCache()
{
    static QCache<QString, QImage> cache(48 * 1024);
    return cache;
}

} // namespace

QCoro::Task<QImage> dskMomentFetchImage(QString url)
{
    if (const QImage *hit = dskMomentImageCache().object(url))
        co_return QImage(*hit);
    QImage image;
    try {
        image = QImage::fromData(co_await readPublicBytes(url));
    } catch (...) {
        co_return QImage();
    }
    if (!image.isNull())
        dskMomentImageCache().insert(url, new QImage(image), std::max<qsizetype>(1, image.sizeInBytes() / 1024));
    co_return image;
}

DskMomentImage::DskMomentImage(const SkinPalette &palette, double radius, QWidget *parent)
    : QWidget(parent), grey_(palette.neutralFill), text_(palette.textHint), radius_(radius)
{
}

void DskMomentImage::setSource(const QString &url)
{
    image_ = QImage();
    if (url.isEmpty()) {
        state_ = State::blank;
        update();
        return;
    }
    if (const QImage *hit = dskMomentImageCache().object(url)) {
        image_ = *hit;
        state_ = State::ready;
        update();
        return;
    }
    state_ = State::loading;
    update();
    load(url);
}

void DskMomentImage::setBytes(const QByteArray &bytes)
{
    image_ = QImage::fromData(bytes);
    iconOnFail_ = true;
    state_ = image_.isNull() ? State::failed : State::ready;
    update();
}

QCoro::Task<void> DskMomentImage::load(QString url)
{
    QPointer<DskMomentImage> self(this);
    const QImage image = co_await dskMomentFetchImage(url);
    if (!self)
        co_return;
    image_ = image;
    state_ = image.isNull() ? State::failed : State::ready;
    update();
}

QString DskMomentImage::placeholderText() const
{
    switch (state_) {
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
    if (state_ == State::ready) {
        // Cropped to fill: the image's centre part that has the widget's aspect.
        const QSizeF target = QSizeF(size()).scaled(image_.size(), Qt::KeepAspectRatio);
        const QRectF source(QPointF((image_.width() - target.width()) / 2, (image_.height() - target.height()) / 2),
                            target);
        painter.drawImage(QRectF(rect()), image_, source);
        return;
    }
    painter.fillRect(rect(), grey_);
    if (state_ == State::failed && iconOnFail_) {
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
