/*
 * Draws a caption button whose background fades when the pointer enters or leaves. Both events
 * lead to setHovered, which recolours the mark at once and restarts the animation towards the new
 * background; each animation step asks for a repaint, and painting reads the animation's current
 * colour. That value is therefore the only source of the visible background.
 */
#include "desktop/caption/caption_button.h"

#include "ui/kit/dsk_motion.h"

#include <QEnterEvent>
#include <QPainter>
#include <QVariantAnimation>

namespace orvane {

CaptionButtonColours captionButtonColours(bool hovered)
{
    // In both states the fill equals the colour behind the mark: the hover background here, the
    // caption's own background at rest.
    if (hovered)
        return {QColor::fromRgba(0xFFDCDCE1), QColor::fromRgba(0xFF191919), QColor::fromRgba(0xFFDCDCE1)};
    return {QColor(Qt::transparent), QColor::fromRgba(0xFF6A6A6A), QColor::fromRgba(kCaptionBackground)};
}

DskCaptionButton::DskCaptionButton(CaptionGlyph glyph, const QString &key, const QString &tooltip, QWidget *parent)
    : QAbstractButton(parent), mark_(new DskCaptionMark(glyph, this)), background_(new QVariantAnimation(this))
{
    setObjectName(key);
    setFixedSize(kCaptionButtonWidth, kCaptionButtonHeight);
    setFocusPolicy(Qt::NoFocus); // window buttons never take the keyboard from the page
    mark_->move((kCaptionButtonWidth - mark_->width()) / 2, (kCaptionButtonHeight - mark_->height()) / 2);
    background_->setDuration(kDskControlMillis);
    background_->setEasingCurve(dskEaseOut());
    // Both ends are set to the resting colour so that the first setHovered call finds a valid
    // current value to start from.
    background_->setStartValue(captionButtonColours(false).background);
    background_->setEndValue(captionButtonColours(false).background);
    connect(background_, &QVariantAnimation::valueChanged, this, [this] { update(); });
    setGlyph(glyph, tooltip);
    setHovered(false);
}

void DskCaptionButton::setGlyph(CaptionGlyph glyph, const QString &tooltip)
{
    mark_->setGlyph(glyph);
    setToolTip(tooltip);
    // The button has no text, so the tooltip also serves as its name for assistive tools.
    setAccessibleName(tooltip);
}

void DskCaptionButton::enterEvent(QEnterEvent *event)
{
    setHovered(true);
    QAbstractButton::enterEvent(event);
}

void DskCaptionButton::leaveEvent(QEvent *event)
{
    setHovered(false);
    QAbstractButton::leaveEvent(event);
}

void DskCaptionButton::setHovered(bool hovered)
{
    // Read before the animation is restarted, so a pointer that leaves halfway through a fade
    // turns it back from the colour on screen without a jump.
    const QColor now = background_->currentValue().value<QColor>();
    hovered_ = hovered;
    const CaptionButtonColours colours = captionButtonColours(hovered);
    mark_->setColours(colours.stroke, colours.fill);
    background_->stop();
    background_->setStartValue(now);
    background_->setEndValue(colours.background);
    background_->start();
    update();
}

void DskCaptionButton::paintEvent(QPaintEvent *)
{
    const QColor background = background_->currentValue().value<QColor>();
    // At rest the background is fully transparent, so nothing is painted and the caption shows
    // through.
    if (background.alpha() == 0)
        return;
    QPainter painter(this);
    painter.fillRect(rect(), background);
}

} // namespace orvane

#include "moc_caption_button.cpp"
