#pragma once

#include "chat/composer/ovix_emoji_pages.h"

#include <QColor>
#include <QCoro/QCoroTask>
#include <QImage>
#include <QMap>
#include <QWidget>
#include <functional>

namespace orvane {

struct SkinPalette;

// Loads a sticker picture from its url; a failure or a null image leaves the cell empty.
using StickerPictureLoader = std::function<QCoro::Task<QImage>(QString url)>;

// One page of the panel: its emoji or stickers painted in a grid of square cells; a press
// on a cell reports its index.
class OvixEmojiGrid final : public QWidget
{
    Q_OBJECT
public:
    OvixEmojiGrid(OvixEmojiPage page, const SkinPalette &palette, StickerPictureLoader pictures,
                  QWidget *parent = nullptr);

    const OvixEmojiPage &page() const { return page_; }
    // Whether sticker cell `index` has its picture (a failed one stays empty).
    bool showsPicture(int index) const { return loaded_.contains(index); }
    EmojiGridGeometry geometryNow() const;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

Q_SIGNALS:
    void picked(int index);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    QCoro::Task<void> loadPicture(int index, QString url);
    int count() const;

    OvixEmojiPage page_;
    const SkinPalette &palette_;
    StickerPictureLoader pictures_;
    QMap<int, QImage> loaded_;
    int hovered_ = -1;
};

} // namespace orvane
