#pragma once

#include <QLineF>
#include <QList>
#include <QSizeF>
#include <QWidget>

class QVariantAnimation;

namespace orvane {

inline constexpr int kScanFrameSide = 240;
inline constexpr int kScanSweepMs = 1800;

// The four corner brackets of the frame: two strokes 28 long per corner.
QList<QLineF> scanFrameCorners(QSizeF size);
// The sweep line at progress t (0..1): from x 12 to width − 12, at y 8 + t × (height − 16).
QLineF scanSweepLine(QSizeF size, double t);

// The 240 px frame the code is held in, with its green corners and the sweeping line. It takes
// no input.
class ScanQrFrame final : public QWidget
{
public:
    explicit ScanQrFrame(QWidget *parent = nullptr);
    double progress() const { return progress_; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QVariantAnimation *sweep_;
    double progress_ = 0;
};

} // namespace orvane
