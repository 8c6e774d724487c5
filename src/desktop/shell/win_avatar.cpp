#include "desktop/shell/win_avatar.h"

#include "ui/theme/ovix_theme.h"
#include "core/transport/public_download.h"
#include "media/pictures/scaled_image_decode.h"

#include <QCoro/QCoroFuture>

#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>
#include <QtMath>

namespace orvane {
namespace {

// Avatars are never drawn larger than this (device pixels); the desktop's picture cache keeps
// them smaller still.
constexpr int kWinAvatarDecodeSide = 320;

QPainterPath winAvatarShape(const QRectF &box, double radius)
{
    const double r = qBound(0.0, radius, qMin(box.width(), box.height()) / 2);
    QPainterPath path;
    path.addRoundedRect(box, r, r);
    return path;
}

// Scaled to cover the box and centred, the overflow cut by the clip.
void winDrawCovering(QPainter &painter, const QRectF &box, const QPixmap &picture)
{
    const QSizeF source = picture.deviceIndependentSize();
    if (source.isEmpty())
        return;
    const QSizeF covered = source.scaled(box.size(), Qt::KeepAspectRatioByExpanding);
    const QRectF target(box.center().x() - covered.width() / 2, box.center().y() - covered.height() / 2,
                        covered.width(), covered.height());
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawPixmap(target, picture, QRectF(QPointF(0, 0), picture.size()));
}

QImage winAvatarDecode(const QByteArray &bytes)
{
    return media::decodeImageScaled(bytes, QSize(kWinAvatarDecodeSide, kWinAvatarDecodeSide), media::ScaledFit::Cover);
}

} // namespace

WinPictureLoader winPublicPictureLoader()
{
    return [](QString url) -> QCoro::Task<std::optional<QPixmap>> {
        QByteArray bytes;
        try {
            bytes = co_await readPublicBytes(url);
        } catch (...) {
            co_return std::nullopt;
        }
        // Decoded off the UI thread, never larger than an avatar is drawn.
        const QImage picture = co_await QtConcurrent::run(&winAvatarDecode, bytes);
        if (picture.isNull())
            co_return std::nullopt;
        co_return QPixmap::fromImage(picture);
    };
}

WinAvatar::WinAvatar(const WinSkinSpec &skin, WinAvatarSpec spec, WinPictureLoader loader, QWidget *parent)
    : QWidget(parent), skin_(skin), loader_(std::move(loader))
{
    setAttribute(Qt::WA_TranslucentBackground);
    setSpec(std::move(spec));
}

void WinAvatar::setSpec(WinAvatarSpec spec)
{
    spec_ = std::move(spec);
    look_ = winAvatarLook(skin_, spec_);
    setFixedSize(sizeHint());
    requestPicture();
    update();
}

QSize WinAvatar::sizeHint() const
{
    const int side = qCeil(qMax(0.0, spec_.size));
    return {side, side};
}

void WinAvatar::requestPicture()
{
    if (!look_.pictureUrl) {
        ++generation_; // a load still in flight no longer counts
        picture_ = QPixmap();
        pictureFor_.clear();
        return;
    }
    if (*look_.pictureUrl == pictureFor_ || !loader_)
        return;
    loadPicture(*look_.pictureUrl, ++generation_);
}

QCoro::Task<void> WinAvatar::loadPicture(QString url, quint64 generation)
{
    QPointer<WinAvatar> self(this);
    std::optional<QPixmap> picture;
    // The frame keeps its own copy: the widget (and its loader) may go while this waits.
    const WinPictureLoader loader = loader_;
    try {
        picture = co_await loader(url);
    } catch (...) {
        picture.reset();
    }
    if (!self || generation != generation_)
        co_return;
    // A failed load shows the letter, not a stale picture of another address.
    picture_ = picture ? *picture : QPixmap();
    pictureFor_ = url;
    update();
}

void WinAvatar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double side = spec_.size;
    const QRectF box((width() - side) / 2, (height() - side) / 2, side, side);
    const QPainterPath shape = winAvatarShape(box, look_.radius);

    painter.save();
    painter.setClipPath(shape);
    painter.fillPath(shape, QColor::fromRgba(look_.background));
    if (showsPicture()) {
        winDrawCovering(painter, box, picture_);
    } else {
        OvixTextStyle letter;
        letter.colour = QColor::fromRgba(kWinAvatarLetterColour);
        letter.size = look_.letterSize;
        letter.weight = 700;
        letter.height = 1.0;
        painter.setFont(letter.font(ovixFontFamilies()));
        painter.setPen(letter.colour);
        painter.drawText(box, Qt::AlignCenter, look_.letter);
    }
    painter.restore();

    if (look_.borderWidth > 0) {
        // Stroked inside the box so the ring never spills past the avatar's size.
        const double half = look_.borderWidth / 2;
        const QPainterPath ring =
            winAvatarShape(box.adjusted(half, half, -half, -half), qMax(0.0, look_.radius - half));
        QPen pen(QColor::fromRgba(look_.borderColour), look_.borderWidth);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(ring);
    }
}

} // namespace orvane
