#pragma once

#include <QImage>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>

namespace orvane {

inline const QString kScanCameraDenied = QStringLiteral("未获得相机权限，请在系统设置中允许使用相机");
inline const QString kScanCameraFailed = QStringLiteral("无法打开相机");

// Whether the system lists a camera at all; the scan page shows no camera view without one.
bool scanCameraListed();

// The live camera view: the first listed camera, drawn to cover the widget, every frame handed
// to `onFrame` unconverted (a call gives its picture), so a frame nobody takes costs nothing;
// the view converts only the frame it paints. A camera failure replaces the picture with its
// text.
class ScanCameraView final : public QWidget
{
public:
    explicit ScanCameraView(std::function<void(std::function<QImage()> frame)> onFrame, QWidget *parent = nullptr);
    ~ScanCameraView() override;

    const QString &failure() const { return failure_; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    std::function<void(std::function<QImage()>)> onFrame_;
    // The newest frame, converted when it is painted.
    std::function<QImage()> pending_;
    QImage latest_;
    QString failure_;
    // Last, so that it goes first: the camera stops before what its frames reach.
    std::unique_ptr<QObject> camera_;
};

} // namespace orvane
