/*
 * Shows one picture in three states, loading, ready or placeholder, and sizes itself to suit. Each
 * show method sets the state, the image and the text together, then refits the height and asks for
 * a repaint. The height depends on the state and the current width, so a resize refits it as well.
 * Painting reads the same fields, and leaves the loading state to the spinner child.
 */
#include "favorites/detail/favorite_picture_view.h"

#include "favorites/detail/favorite_glyphs.h"
#include "ui/kit/ovix_loading.h"

#include <QPainter>
#include <QPainterPath>

namespace orvane {
namespace {

constexpr int kFavoritePictureLoadingHeight = 200;
constexpr int kFavoritePlaceholderHeight = 160;
constexpr double kFavoritePictureRadius = 8;

} // namespace

FavoritePictureView::FavoritePictureView(const SkinPalette &palette, QWidget *parent)
    : QWidget(parent), palette_(palette), spinner_(new OvixLoading(palette, OvixLoadingSize::medium, this))
{
    setObjectName(QStringLiteral("favoriteDetail-picture"));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    showLoading();
}

void FavoritePictureView::showLoading()
{
    look_ = Look::loading;
    image_ = QImage();
    text_.clear();
    spinner_->show();
    fitHeight();
    update();
}

void FavoritePictureView::showPicture(const QImage &image)
{
    look_ = Look::ready;
    image_ = image;
    text_.clear();
    spinner_->hide();
    fitHeight();
    update();
}

void FavoritePictureView::showPlaceholder(const QString &text)
{
    look_ = Look::placeholder;
    image_ = QImage();
    text_ = text;
    setAccessibleName(text);
    spinner_->hide();
    fitHeight();
    update();
}

int FavoritePictureView::heightForWidth(int width) const
{
    switch (look_) {
    case Look::loading:
        return kFavoritePictureLoadingHeight;
    case Look::placeholder:
        return kFavoritePlaceholderHeight;
    case Look::ready:
        break;
    }
    // A null image shown as ready gets the placeholder's height, which matches what paintEvent
    // draws for it, and the division below never meets a zero width.
    if (image_.isNull() || image_.width() <= 0)
        return kFavoritePlaceholderHeight;
    // Never wider than the picture itself: small pictures stay sharp.
    const int shown = std::min(width, image_.width());
    // An 800 by 600 picture at width 320 gets 600 * 320 / 800 = 240, while one of 100 by 50 stays
    // 50 high. The floor of 1 keeps a very flat picture from rounding to nothing.
    return std::max(1, int(std::lround(double(image_.height()) * shown / image_.width())));
}

QSize FavoritePictureView::sizeHint() const { return {320, heightForWidth(320)}; }

void FavoritePictureView::resizeEvent(QResizeEvent *)
{
    const QSize side = spinner_->sizeHint();
    // No layout manages the spinner, so it is centred by hand on each resize.
    spinner_->setGeometry((width() - side.width()) / 2, (height() - side.height()) / 2, side.width(), side.height());
    fitHeight();
}

void FavoritePictureView::fitHeight()
{
    // Only the height follows the width, so the resize this causes settles at once.
    if (const int height = heightForWidth(width()); height != this->height() || minimumHeight() != height)
        setFixedHeight(height);
}

void FavoritePictureView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    if (look_ == Look::loading)
        return;
    if (look_ == Look::ready && !image_.isNull()) {
        // This is the same width limit as in heightForWidth, so the fitted height keeps the
        // proportions. A picture narrower than the view sits at its left edge.
        const int shown = std::min(width(), image_.width());
        const QRectF target(0, 0, shown, height());
        QPainterPath clip;
        clip.addRoundedRect(target, kFavoritePictureRadius, kFavoritePictureRadius);
        painter.setClipPath(clip);
        painter.drawImage(target, image_);
        return;
    }
    QPainterPath box;
    box.addRoundedRect(QRectF(rect()), kFavoritePictureRadius, kFavoritePictureRadius);
    painter.fillPath(box, palette_.neutralFill);
    const double side = 40;
    // Icon and text straddle the middle with 4 pixels on either side: at a height of 160 the icon
    // spans 36 to 76 and the text starts at 84.
    const QRectF icon((width() - side) / 2, height() / 2.0 - side - 4, side, side);
    paintFavoriteGlyph(painter, FavoriteGlyph::image, icon, palette_.textHint);
    QFont small = font();
    small.setPixelSize(13);
    painter.setFont(small);
    painter.setPen(palette_.textHint);
    painter.drawText(QRectF(0, height() / 2.0 + 4, width(), 24), Qt::AlignHCenter | Qt::AlignTop, text_);
}

} // namespace orvane
