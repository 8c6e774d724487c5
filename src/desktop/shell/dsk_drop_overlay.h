#pragma once

#include <QRectF>
#include <QString>
#include <QStringList>
#include <QWidget>

class QLabel;

namespace orvane {

// The panel of the drop overlay inside a host of `size`: 10 pixels in from every edge.
QRectF dskDropOverlayPanel(const QSizeF &size);
// "文件将发送到「title」", "当前会话" standing in for a blank title.
QString dskDropTargetLine(const QString &title);

// What the stage shows while files are held over it: the files and the conversation that will
// receive them. It takes no pointer events.
class DskDropOverlay final : public QWidget
{
    Q_OBJECT
public:
    static constexpr double kInset = 10;
    static constexpr double kRadius = 12;

    explicit DskDropOverlay(QWidget *parent = nullptr);

    void setTitle(const QString &title);
    void setNames(const QStringList &names);

    QLabel *chip() const { return chip_; }
    QLabel *release() const { return release_; }
    QLabel *target() const { return target_; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QLabel *chip_;
    QLabel *release_;
    QLabel *target_;
};

} // namespace orvane
