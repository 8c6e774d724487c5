#include "qr/scan_camera.h"

#include "media/qt_media_load.h"

#include <QPainter>
#include <utility>

namespace orvane {

bool scanCameraListed() { return media::qtMedia() && media::qtMedia()->hasCamera(); }

ScanCameraView::ScanCameraView(std::function<void(std::function<QImage()> frame)> onFrame, QWidget *parent)
    : QWidget(parent), onFrame_(std::move(onFrame))
{
    setObjectName(QStringLiteral("scanCamera"));
    qtmedia::Module *module = media::qtMedia();
    if (module) {
        camera_.reset(module->startCamera(
            [this](std::function<QImage()> frame) {
                if (!failure_.isEmpty() || !frame)
                    return;
                pending_ = frame;
                update();
                if (onFrame_)
                    onFrame_(std::move(frame));
            },
            [this] {
                // Qt on this platform tells no permission state apart: every failure reads as one.
                failure_ = kScanCameraFailed;
                pending_ = {};
                latest_ = QImage();
                update();
            }));
    }
    if (!camera_)
        failure_ = kScanCameraFailed;
}

ScanCameraView::~ScanCameraView() = default;

void ScanCameraView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    if (!failure_.isEmpty()) {
        painter.setPen(Qt::white);
        painter.drawText(rect().adjusted(24, 0, -24, 0), Qt::AlignCenter | Qt::TextWordWrap, failure_);
        return;
    }
    // Frames that came between two paints are never converted.
    if (pending_)
        latest_ = std::exchange(pending_, {})();
    if (latest_.isNull())
        return;
    // Cover: the frame fills the view, cut at the sides that overflow.
    const QSizeF scaled = QSizeF(latest_.size()).scaled(QSizeF(size()), Qt::KeepAspectRatioByExpanding);
    const QRectF target(QPointF((width() - scaled.width()) / 2, (height() - scaled.height()) / 2), scaled);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    painter.drawImage(target, latest_);
}

} // namespace orvane
