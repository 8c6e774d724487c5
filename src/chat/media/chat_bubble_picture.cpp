/*
 * Renders a picture as a rounded bubble of exactly `frame` device pixels: the source is scaled to
 * cover the frame, used as a texture brush, and painted through a rounded rectangle on a
 * transparent image.
 */
#include "chat/media/chat_bubble_picture.h"

#include <QBrush>
#include <QPainter>
#include <QRectF>
#include <QTransform>
#include <cmath>

namespace orvane {

QImage chatBubbleImage(const QImage &source, QSize frame, bool cropped, double corner, qreal ratio)
{
    if (source.isNull() || frame.isEmpty())
        return {};
    const double w = source.width();
    const double h = source.height();
    // Cropped mode fits the width and keeps the top; otherwise the larger ratio covers both sides.
    // A 400 by 300 source in a 200 by 200 frame scales by 0.667 to 267 by 200 and is shifted left
    // by 33.
    const double scale = cropped ? frame.width() / w : std::max(frame.width() / w, frame.height() / h);
    // A texture brush repeats, so a side rounded below the frame's would show a tiled edge; the
    // maximum prevents that.
    const QSize covered(std::max(frame.width(), int(std::lround(w * scale))),
                        std::max(frame.height(), int(std::lround(h * scale))));
    QImage scaled = covered == source.size()
                        ? source
                        : source.scaled(covered, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    // The brush below works in device pixels: a ratio kept on the texture would shrink it.
    scaled.setDevicePixelRatio(1);
    const QPoint offset = cropped ? QPoint(0, 0)
                                  : QPoint((frame.width() - covered.width()) / 2,
                                           (frame.height() - covered.height()) / 2);

    QImage bubble(frame, QImage::Format_ARGB32_Premultiplied);
    bubble.fill(Qt::transparent);
    {
        QPainter painter(&bubble);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        QBrush brush(scaled);
        brush.setTransform(QTransform::fromTranslate(offset.x(), offset.y()));
        painter.setBrush(brush);
        // Painting is in device pixels, so the corner is scaled by hand: 8 at ratio 2 gives 16.
        const double radius = corner * (ratio > 0 ? ratio : 1.0);
        painter.drawRoundedRect(QRectF(QPointF(0, 0), QSizeF(frame)), radius, radius);
    }
    // Set only after painting, since a ratio on the target would scale the painter's coordinates.
    bubble.setDevicePixelRatio(ratio > 0 ? ratio : 1.0);
    return bubble;
}

} // namespace orvane
