#pragma once

#include <QByteArray>
#include <QColor>
#include <QCoro/QCoroTask>
#include <QImage>
#include <QString>
#include <QWidget>

namespace orvane {

struct SkinPalette;

// An image from an address, read once per process run while it stays in a small memory cache
// (the feed rebuilds its cards on every change). A null image when it cannot be read.
QCoro::Task<QImage> dskMomentFetchImage(QString url);

// One picture cropped to fill with rounded corners: grey while it loads, a grey placeholder
// with a centred text when the address is blank ("无图片") or the load failed ("加载失败").
// An address is decoded at the tile's own pixel size (its size times the screen's ratio),
// through the process's moment tiles, so a feed of large photos costs only what it draws.
class DskMomentImage final : public QWidget
{
public:
    enum class State { blank, loading, ready, failed };

    DskMomentImage(const SkinPalette &palette, double radius, QWidget *parent = nullptr);

    // Starts loading the absolute address; an empty one shows "无图片".
    void setSource(const QString &url);
    // Shows bytes at hand; bytes that are no image show a grey box with an image icon.
    void setBytes(const QByteArray &bytes);

    State state() const;
    QString placeholderText() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QSize decodeSize() const;
    // The decoded tile for the current size; starts its load when missing.
    QImage tile();

    QColor grey_, text_;
    double radius_;
    QString url_;
    bool bytesShown_ = false;
    bool iconOnFail_ = false;
    QImage image_; // the bytes at hand

};

} // namespace orvane
