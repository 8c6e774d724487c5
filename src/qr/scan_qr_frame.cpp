/*
 * Draws the scan frame: four corner brackets and a fading green line that sweeps from top to
 * bottom. The two geometry functions return plain lines for a given size; the looping animation
 * stores its progress and asks for a repaint, and paintEvent turns both into strokes.
 */
#include "qr/scan_qr_frame.h"

#include <QLinearGradient>
#include <QPainter>
#include <QVariantAnimation>

namespace orvane {
namespace {

const QColor kScanGreen = QColor::fromRgba(0xFF3DDC84);
constexpr double kCornerLength = 28;
constexpr double kCornerWidth = 3;

} // namespace

QList<QLineF> scanFrameCorners(QSizeF size)
{
    const double w = size.width();
    const double h = size.height();
    const double l = kCornerLength;
    return {
        {0, 0, l, 0},     {0, 0, 0, l},         // top left
        {w, 0, w - l, 0}, {w, 0, w, l},         // top right
        {0, h, l, h},     {0, h, 0, h - l},     // bottom left
        {w, h, w - l, h}, {w, h, w, h - l},     // bottom right
    };
}

QLineF scanSweepLine(QSizeF size, double t)
{
    // At the 240 px side the line runs from y 8 to y 232 and is at y 120 when t is 0.5.
    const double y = 8 + t * (size.height() - 16);
    return {12, y, size.width() - 12, y};
}

ScanQrFrame::ScanQrFrame(QWidget *parent) : QWidget(parent), sweep_(new QVariantAnimation(this))
{
    setObjectName(QStringLiteral("scanFrame"));
    setFixedSize(kScanFrameSide, kScanFrameSide);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    sweep_->setStartValue(0.0);
    sweep_->setEndValue(1.0);
    sweep_->setDuration(kScanSweepMs);
    // −1 loops until stopped; each round jumps back to the top.
    sweep_->setLoopCount(-1);
    connect(sweep_, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        progress_ = value.toDouble();
        update();
    });
    sweep_->start();
}

void ScanQrFrame::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    // Strokes sit inside the frame: half their width in from the edge.
    const double inset = kCornerWidth / 2;
    painter.translate(inset, inset);
    // At 240 px this is 237, so strokes 3 wide centred on its edges cover the outermost 3 px of
    // the widget.
    const QSizeF inner(width() - kCornerWidth, height() - kCornerWidth);
    painter.setPen(QPen(kScanGreen, kCornerWidth, Qt::SolidLine, Qt::FlatCap));
    painter.drawLines(scanFrameCorners(inner));
    // The sweep is computed in widget coordinates, without the inset.
    painter.resetTransform();
    const QLineF line = scanSweepLine(size(), progress_);
    QLinearGradient gradient(line.p1(), line.p2());
    QColor clear = kScanGreen;
    clear.setAlpha(0);
    gradient.setColorAt(0, clear);
    gradient.setColorAt(0.5, kScanGreen);
    gradient.setColorAt(1, clear);
    painter.fillRect(QRectF(line.x1(), line.y1() - 1, line.dx(), 2), gradient);
}

} // namespace orvane
