/*
 * Draws the on/off row and animates it between its looks. dskSwitchLook works out the resting look
 * of a state, and dskSwitchBlend mixes two looks for a moment in between. A tap only calls the
 * change action; the checked state moves when setValue is called. A change of value or enabled
 * state first captures the look on screen and gives it to animateFrom as the start, and lookNow
 * then blends from there towards the look of the current state, which is worked out afresh for
 * each paint.
 */
#include "ui/kit/dsk_switch.h"

#include "ui/theme/ovix_theme.h"
#include "ui/kit/dsk_motion.h"

#include <QEvent>
#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <QVariantAnimation>
#include <algorithm>

namespace orvane {

namespace {

constexpr double kSwitchDisabledAlpha = 0.38;
constexpr double kSwitchLabelPx = 14;
constexpr double kSwitchLabelGap = 12;

QColor switchFaded(QColor colour, double alpha)
{
    colour.setAlphaF(float(colour.alphaF() * alpha));
    return colour;
}

QColor switchBlendColour(const QColor &a, const QColor &b, double t)
{
    return QColor::fromRgbF(float(a.redF() + (b.redF() - a.redF()) * t), float(a.greenF() + (b.greenF() - a.greenF()) * t),
                            float(a.blueF() + (b.blueF() - a.blueF()) * t),
                            float(a.alphaF() + (b.alphaF() - a.alphaF()) * t));
}

QRectF switchBlendRect(const QRectF &a, const QRectF &b, double t)
{
    return {a.x() + (b.x() - a.x()) * t, a.y() + (b.y() - a.y()) * t, a.width() + (b.width() - a.width()) * t,
            a.height() + (b.height() - a.height()) * t};
}

QFont switchLabelFont()
{
    QFont font;
    font.setFamilies(ovixFontFamilies());
    font.setPixelSize(int(kSwitchLabelPx));
    return font;
}

} // namespace

DskSwitchLook dskSwitchLook(bool on, bool enabled, const SkinPalette &palette, std::optional<QColor> activeColour)
{
    const double alpha = enabled ? 1.0 : kSwitchDisabledAlpha;
    DskSwitchLook look;
    look.track = QRectF(0, 0, kDskSwitchWidth, kDskSwitchHeight);
    look.trackRadius = kDskSwitchHeight / 2;
    const QColor offColour = palette.isDark() ? palette.textSecondary : palette.textHint;
    look.trackColour = switchFaded(on ? activeColour.value_or(QColor::fromRgba(kDskSwitchOn)) : offColour, alpha);
    // Off, the thumb is 16 wide with an inset of 8, so it starts at x = 8. On, it is 24 wide with
    // an inset of 4 and starts at 52 - 4 - 24 = 24.
    const double diameter = on ? 24 : 16;
    const double inset = (kDskSwitchHeight - diameter) / 2;
    const double x = on ? kDskSwitchWidth - inset - diameter : inset;
    look.thumb = QRectF(x, inset, diameter, diameter);
    look.thumbColour = enabled ? QColor(Qt::white) : switchFaded(QColor(Qt::white), 0.6);
    look.labelColour = switchFaded(palette.textPrimary, alpha);
    return look;
}

DskSwitchLook dskSwitchBlend(const DskSwitchLook &from, const DskSwitchLook &to, double t)
{
    // The track's rectangle and radius are the same in every state, so they are taken from the
    // target unblended.
    DskSwitchLook look = to;
    look.trackColour = switchBlendColour(from.trackColour, to.trackColour, t);
    look.thumb = switchBlendRect(from.thumb, to.thumb, t);
    look.thumbColour = switchBlendColour(from.thumbColour, to.thumbColour, t);
    look.labelColour = switchBlendColour(from.labelColour, to.labelColour, t);
    return look;
}

DskSwitch::DskSwitch(const QString &label, const SkinPalette &palette, QWidget *parent)
    : QAbstractButton(parent), palette_(&palette), motion_(new QVariantAnimation(this))
{
    setCheckable(true); // gives the accessible toggled state
    setText(label);
    setAccessibleName(label);
    setFont(switchLabelFont());
    setCursor(Qt::PointingHandCursor);
    motion_->setDuration(kDskControlMillis);
    motion_->setEasingCurve(dskEaseOut());
    motion_->setStartValue(0.0);
    motion_->setEndValue(1.0);
    connect(motion_, &QVariantAnimation::valueChanged, this, [this] { update(); });
    // This can already run changeEvent, which uses motion_, so the animation has to exist by now.
    setEnabled(false); // until there is a change action
    from_ = lookNow();
}

void DskSwitch::setValue(bool on)
{
    if (on == isChecked())
        return;
    // Taken before setChecked, because lookNow reads the checked state and would otherwise give
    // the new look as the start.
    const DskSwitchLook from = lookNow();
    setChecked(on);
    animateFrom(from);
}

void DskSwitch::setOnChange(std::function<void(bool)> onChange)
{
    onChange_ = std::move(onChange);
    setEnabled(bool(onChange_)); // animates through changeEvent
}

void DskSwitch::setActiveColour(std::optional<QColor> colour)
{
    activeColour_ = colour;
    update();
}

QRectF DskSwitch::trackRect() const
{
    // In a row 200 wide and 40 high the track starts at x = 148, y = 4.
    return QRectF(width() - kDskSwitchWidth, (height() - kDskSwitchHeight) / 2, kDskSwitchWidth, kDskSwitchHeight);
}

QSize DskSwitch::sizeHint() const
{
    const QFontMetrics metrics(font());
    return QSize(int(metrics.horizontalAdvance(text()) + kSwitchLabelGap + kDskSwitchWidth), int(kDskSwitchHeight + 8));
}

// The button calls this on a click, and the base version would flip the checked state at once.
// Leaving that out keeps the old value on show until setValue brings another.
void DskSwitch::nextCheckState()
{
    // Asks; whoever owns the value answers with setValue.
    if (onChange_)
        onChange_(!isChecked());
}

void DskSwitch::changeEvent(QEvent *event)
{
    // isEnabled already gives the new state when this event arrives, so its opposite is the old
    // one. If a motion was under way, blending from_ towards that old look rebuilds the frame last
    // shown, and the new motion starts there without a jump.
    if (event->type() == QEvent::EnabledChange) {
        // The look just before the change: the old enabled state, or the way there.
        const DskSwitchLook before = dskSwitchLook(isChecked(), !isEnabled(), *palette_, activeColour_);
        const bool moving = motion_->state() == QAbstractAnimation::Running;
        animateFrom(moving ? dskSwitchBlend(from_, before, motion_->currentValue().toDouble()) : before);
    }
    QAbstractButton::changeEvent(event);
}

DskSwitchLook DskSwitch::lookNow() const
{
    const DskSwitchLook target = dskSwitchLook(isChecked(), isEnabled(), *palette_, activeColour_);
    if (motion_->state() != QAbstractAnimation::Running)
        return target;
    return dskSwitchBlend(from_, target, motion_->currentValue().toDouble());
}

void DskSwitch::animateFrom(const DskSwitchLook &from)
{
    from_ = from;
    // start does nothing on a running animation, so it is stopped first to begin again at 0. While
    // the switch is hidden it stays stopped, and lookNow then ignores from_ and returns the
    // target.
    motion_->stop();
    if (isVisible()) // a switch nobody sees yet starts in its state
        motion_->start();
    update();
}

void DskSwitch::paintEvent(QPaintEvent *)
{
    const DskSwitchLook look = lookNow();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);

    const QRectF track = trackRect();
    painter.setPen(look.labelColour);
    painter.setFont(font());
    // The label ends 12 before the track. In a row narrower than 64 the width would turn negative,
    // so it is held at 0.
    const QRectF labelBox(0, 0, std::max(track.left() - kSwitchLabelGap, 0.0), height());
    painter.drawText(labelBox, Qt::AlignLeft | Qt::AlignVCenter,
                     QFontMetrics(font()).elidedText(text(), Qt::ElideRight, int(labelBox.width())));

    painter.setPen(Qt::NoPen);
    painter.setBrush(look.trackColour);
    painter.drawRoundedRect(look.track.translated(track.topLeft()), look.trackRadius, look.trackRadius);
    painter.setBrush(look.thumbColour);
    painter.drawEllipse(look.thumb.translated(track.topLeft()));
}

} // namespace orvane

#include "moc_dsk_switch.cpp"
