/*
 * Shows a single moment card as a widget of its own, outside the feed's list. The layout is worked
 * out again on each resize, and painting and taps both use that stored copy. The theme in the
 * paint settings must be set and must outlive the widget, as the fonts come from it.
 */
#include "phone/moments/moment_card_widget.h"

#include "social/moment_tile_cache.h"
#include "ui/theme/ovix_theme.h"

#include <QMouseEvent>
#include <QPainter>

namespace orvane {

MomentCard::MomentCard(MomentItem moment, MomentCardPaint paint, std::function<void()> onLike, QWidget *parent)
    : QWidget(parent), moment_(std::move(moment)), paint_(std::move(paint)), onLike_(std::move(onLike))
{
    setObjectName(QStringLiteral("momentCard-") + QString::number(moment_.id));
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    // A first layout at 400, used until a resize brings the real width.
    layout_ = momentCardLayout(moment_, 400, fonts(), paint_.showSocial);
    if (paint_.tiles) {
        // Repaints on every ready signal without checking which picture came; passing this ends
        // the connection with the card.
        connect(paint_.tiles, &MomentTileCache::ready, this, [this] { update(); });
    }
}

MomentCardFonts MomentCard::fonts() const
{
    QFont name = paint_.theme->font(OvixTextRole::bodyLarge);
    name.setWeight(QFont::Medium);
    return {name, paint_.theme->font(OvixTextRole::bodyMedium), paint_.theme->font(OvixTextRole::bodySmall)};
}

int MomentCard::heightForWidth(int width) const
{
    // Leaves layout_ alone, since Qt may ask about widths the card never gets.
    return momentCardLayout(moment_, width, fonts(), paint_.showSocial).height;
}

void MomentCard::resizeEvent(QResizeEvent *)
{
    layout_ = momentCardLayout(moment_, width(), fonts(), paint_.showSocial);
    setMinimumHeight(layout_.height);
}

void MomentCard::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    MomentCardPaint paint = paint_;
    paint.dpr = devicePixelRatioF();
    paintMomentCard(painter, moment_, layout_, paint);
}

void MomentCard::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && layout_.hitAt(event->position().toPoint()).kind == MomentCardHit::Kind::like
        && onLike_)
        onLike_();
}

} // namespace orvane
