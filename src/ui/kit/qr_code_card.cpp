/*
 * Encodes a text into a QR image when the text changes and keeps that image, so that a paint only
 * copies it onto a rounded white card.
 */
#include "ui/kit/qr_code_card.h"

#include "ui/kit/qr_code_image.h"

#include <QPainter>
#include <QPainterPath>
#include <optional>

namespace orvane {

QrCodeCard::QrCodeCard(int codeSide, int margin, QWidget *parent)
    : QWidget(parent), codeSide_(codeSide), margin_(margin)
{
    setAccessibleName(QStringLiteral("二维码"));
    setFixedSize(sizeHint());
}

void QrCodeCard::setPayload(const QString &payload)
{
    if (payload == payload_)
        return;
    // Stored before encoding, so a text that yields no code is remembered too and setting it again
    // returns early.
    payload_ = payload;
    const std::optional<QrMatrix> matrix = payload.isEmpty() ? std::nullopt : encodeQrText(payload);
    code_ = matrix ? renderQrImage(*matrix, codeSide_) : QImage();
    update();
}

QSize QrCodeCard::sizeHint() const
{
    return {codeSide_ + 2 * margin_, codeSide_ + 2 * margin_};
}

void QrCodeCard::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    QPainterPath card;
    // A margin of 8 lowers the radius from 12 to 8, which keeps the curve inside the margin.
    const double radius = qMin(kRadius, margin_);
    card.addRoundedRect(QRectF(rect()), radius, radius);
    painter.fillPath(card, Qt::white);
    painter.setRenderHint(QPainter::Antialiasing, false);
    if (!code_.isNull())
        painter.drawImage(QPoint(margin_, margin_), code_);
}

} // namespace orvane
