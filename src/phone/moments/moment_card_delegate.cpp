/*
 * Measures and paints the rows of the moments feed, switching on the row kind the model gives for
 * an index. For a moment row both sizeHint and paint go through layoutFor, so the height given to
 * the view and the geometry drawn come from the same cached layout. The card itself is drawn by
 * paintMomentCard, which gets the tile cache, the address resolver and a ready time label from
 * here.
 */
#include "phone/moments/moment_card_delegate.h"

#include "core/base/time_source.h"
#include "phone/moments/moment_card_painter.h"
#include "phone/moments/moments_timeline_model.h"
#include "social/moment_rules.h"
#include "ui/theme/app_colors.h"

#include <QLinearGradient>
#include <QPainter>
#include <QWidget>

namespace orvane {

// The model, tile cache and clock are held as plain pointers and must outlive the delegate. The
// model is used unchecked, so it must not be null; a null clock falls back to the system clock.
MomentCardDelegate::MomentCardDelegate(OvixTheme theme, MomentsTimelineModel *model, MomentTileCache *tiles,
                                       std::function<QString(const QString &)> absolute, const Clock *clock,
                                       QObject *parent)
    : QStyledItemDelegate(parent), theme_(std::move(theme)), model_(model), tiles_(tiles),
      absolute_(std::move(absolute)), clock_(clock)
{
}

// Must give the same roles and weight paintMomentCard picks, because the layout is measured with
// these.
MomentCardFonts MomentCardDelegate::fonts() const
{
    QFont name = theme_.font(OvixTextRole::bodyLarge);
    name.setWeight(QFont::Medium);
    return {name, theme_.font(OvixTextRole::bodyMedium), theme_.font(OvixTextRole::bodySmall)};
}

// One entry is kept per moment id, so a new width or a changed moment replaces the old layout. The
// reference points into the hash: use it before the next call that may insert.
const MomentCardLayout &MomentCardDelegate::layoutFor(const MomentItem &moment, int width) const
{
    auto hit = layouts_.find(moment.id);
    if (hit != layouts_.end() && hit->layout.width == width && hit->moment == moment)
        return hit->layout;
    Cached fresh{moment, momentCardLayout(moment, width, fonts(), true)};
    return layouts_.insert(moment.id, std::move(fresh))->layout;
}

// Neither width nor content is checked here, so the layout may be an older one; null when the id
// was never laid out.
const MomentCardLayout *MomentCardDelegate::cachedLayout(qint64 id) const
{
    auto hit = layouts_.constFind(id);
    return hit == layouts_.constEnd() ? nullptr : &hit->layout;
}

QSize MomentCardDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // 400 stands in while the option has no width; a later call with another width lays the card
    // out again.
    const int width = option.rect.width() > 0 ? option.rect.width() : 400;
    switch (model_->kindAt(index.row())) {
    case MomentsTimelineModel::Kind::cover:
        return QSize(width, kMomentsCoverHeight);
    case MomentsTimelineModel::Kind::trailing:
        return QSize(width, kMomentsTrailingHeight);
    case MomentsTimelineModel::Kind::moment:
        break;
    }
    const MomentItem *moment = model_->momentAt(index.row());
    return moment ? QSize(width, layoutFor(*moment, width).height) : QSize(width, 1);
}

void MomentCardDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const SkinPalette &colours = theme_.colours();
    const QRect rect = option.rect;
    switch (model_->kindAt(index.row())) {
    case MomentsTimelineModel::Kind::cover: {
        QLinearGradient sky(rect.topLeft(), rect.bottomRight());
        sky.setColorAt(0, colours.accent.darker(130));
        sky.setColorAt(1, colours.accent.lighter(130));
        painter->fillRect(rect, sky);
        const int side = 56;
        // On a 400 by 160 cover at the origin, right() is 399 and bottom() is 159, so the tile
        // starts at (327, 91).
        const QRect tile(rect.right() - 16 - side, rect.bottom() - 12 - side, side, side);
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setBrush(colours.surface);
        painter->setPen(Qt::NoPen);
        painter->drawRoundedRect(tile, 8, 8);
        painter->setPen(colours.accent);
        painter->setFont(theme_.font(OvixTextRole::titleLarge));
        const QString label = coverLabel_.trimmed();
        painter->drawText(tile, Qt::AlignCenter, label.isEmpty() ? QStringLiteral("?") : label.left(1).toUpper());
        if (!label.isEmpty()) {
            QFont title = theme_.font(OvixTextRole::titleMedium);
            painter->setFont(title);
            painter->setPen(Qt::white);
            const QRect line(rect.left() + 16, tile.top(), tile.left() - 12 - rect.left() - 16, tile.height() / 2);
            painter->drawText(line, Qt::AlignRight | Qt::AlignVCenter,
                              QFontMetrics(title).elidedText(label, Qt::ElideRight, line.width()));
        }
        painter->restore();
        return;
    }
    case MomentsTimelineModel::Kind::trailing: {
        painter->fillRect(rect, colours.surface);
        if (loadingMore_) {
            painter->save();
            painter->setRenderHint(QPainter::Antialiasing);
            painter->setPen(QPen(colours.accent, 2));
            // Angles are in sixteenths of a degree: from twelve o'clock, 270 degrees clockwise,
            // leaving the upper left quarter open.
            painter->drawArc(QRectF(rect.center().x() - 9, rect.center().y() - 9, 18, 18), 90 * 16, -270 * 16);
            painter->restore();
        }
        return;
    }
    case MomentsTimelineModel::Kind::moment:
        break;
    }
    const MomentItem *moment = model_->momentAt(index.row());
    if (!moment)
        return;
    const MomentCardLayout &layout = layoutFor(*moment, rect.width());
    MomentCardPaint paint;
    paint.theme = &theme_;
    paint.tiles = tiles_;
    paint.absolute = absolute_;
    paint.dpr = option.widget ? option.widget->devicePixelRatioF() : 1.0;
    const Clock &clock = clock_ ? *clock_ : systemClock();
    paint.timeLabel = formatMomentTime(moment->createdAt, clock.nowMicros());
    painter->save();
    // The layout counts from the card's own corner, so the painter moves to the row first.
    painter->translate(rect.topLeft());
    paintMomentCard(*painter, *moment, layout, paint);
    painter->restore();
}

} // namespace orvane
