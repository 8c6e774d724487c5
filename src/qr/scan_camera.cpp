#include "qr/scan_camera.h"

#include <QCamera>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QPainter>
#include <QVideoFrame>
#include <QVideoSink>

namespace orvane {

bool scanCameraListed() { return !QMediaDevices::videoInputs().isEmpty(); }

ScanCameraView::ScanCameraView(std::function<void(QImage frame)> onFrame, QWidget *parent)
    : QWidget(parent), onFrame_(std::move(onFrame)), session_(std::make_unique<QMediaCaptureSession>()),
      sink_(new QVideoSink(this))
{
    setObjectName(QStringLiteral("scanCamera"));
    const QList<QCameraDevice> cameras = QMediaDevices::videoInputs();
    if (cameras.isEmpty()) {
        failure_ = kScanCameraFailed;
        return;
    }
    camera_ = std::make_unique<QCamera>(cameras.first());
    session_->setCamera(camera_.get());
    session_->setVideoSink(sink_);
    connect(camera_.get(), &QCamera::errorOccurred, this, [this](QCamera::Error, const QString &) {
        // Qt on this platform tells no permission state apart: every failure reads as one.
        failure_ = kScanCameraFailed;
        latest_ = QImage();
        update();
    });
    connect(sink_, &QVideoSink::videoFrameChanged, this, [this](const QVideoFrame &frame) {
        if (!failure_.isEmpty())
            return;
        latest_ = frame.toImage();
        update();
        if (onFrame_ && !latest_.isNull())
            onFrame_(latest_);
    });
    camera_->start();
}

ScanCameraView::~ScanCameraView()
{
    if (camera_)
        camera_->stop();
    session_->setVideoSink(nullptr);
}

void ScanCameraView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    if (!failure_.isEmpty()) {
        painter.setPen(Qt::white);
        painter.drawText(rect().adjusted(24, 0, -24, 0), Qt::AlignCenter | Qt::TextWordWrap, failure_);
        return;
    }
    if (latest_.isNull())
        return;
    // Cover: the frame fills the view, cut at the sides that overflow.
    const QSizeF scaled = QSizeF(latest_.size()).scaled(QSizeF(size()), Qt::KeepAspectRatioByExpanding);
    const QRectF target(QPointF((width() - scaled.width()) / 2, (height() - scaled.height()) / 2), scaled);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    painter.drawImage(target, latest_);
}

} // namespace orvane
