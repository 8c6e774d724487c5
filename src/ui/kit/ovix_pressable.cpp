/*
 * Gives widgets press and selection motion by drawing them through a graphics effect.
 * OvixPressable and OvixSelectPop watch their target with an event filter and run animations whose
 * values go to an OvixScaleEffect, which repaints the widget's picture scaled and faded. The
 * motion gate is asked when a change begins; if it says no, the end values are set at once.
 */
#include "ui/kit/ovix_pressable.h"

#include <QEvent>
#include <QPainter>
#include <QVariantAnimation>
#include <QWidget>

namespace orvane {

namespace {

// Start and end both hold the rest value, so currentValue() and endValue() can be read before the
// first run.
QVariantAnimation *pressAnimation(QObject *parent, double rest, const std::function<void(double)> &apply)
{
    auto *animation = new QVariantAnimation(parent);
    animation->setStartValue(rest);
    animation->setEndValue(rest);
    QObject::connect(animation, &QVariantAnimation::valueChanged, parent,
                     [apply](const QVariant &value) { apply(value.toDouble()); });
    return animation;
}

void runTo(QVariantAnimation &animation, double target, int millis, const QEasingCurve &curve)
{
    // Read before the ends change, so a reversal midway goes on from what is on screen: let go at
    // 0.985, the scale runs from 0.985 to 1.0. The stop() matters because start() does nothing on
    // a running animation.
    const double from = animation.currentValue().toDouble();
    animation.stop();
    animation.setStartValue(from);
    animation.setEndValue(target);
    animation.setDuration(millis);
    animation.setEasingCurve(curve);
    animation.start();
}

void jumpTo(QVariantAnimation &animation, double target)
{
    animation.stop();
    // With equal ends the value is the target at any time. The end value also has to be right
    // here, since animate() compares against it later.
    animation.setStartValue(target);
    animation.setEndValue(target);
    animation.setCurrentTime(0);
}

} // namespace

void OvixScaleEffect::setScale(double scale)
{
    if (scale_ == scale)
        return;
    scale_ = scale;
    update();
}

void OvixScaleEffect::setOpacity(double opacity)
{
    if (opacity_ == opacity)
        return;
    opacity_ = opacity;
    update();
}

void OvixScaleEffect::draw(QPainter *painter)
{
    // At rest the source is drawn directly, without going through a pixmap.
    if (scale_ == 1 && opacity_ == 1) {
        drawSource(painter);
        return;
    }
    QPoint offset;
    const QPixmap pixmap = sourcePixmap(Qt::LogicalCoordinates, &offset, QGraphicsEffect::PadToEffectiveBoundingRect);
    const QRectF bounds = boundingRect();
    painter->save();
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->setOpacity(painter->opacity() * opacity_);
    // Scaling about the centre: at 0.97 a widget 100 wide has its left edge at 50 - 0.97 * 50 =
    // 1.5 and its right edge at 98.5.
    painter->translate(bounds.center());
    painter->scale(scale_, scale_);
    painter->translate(-bounds.center());
    painter->drawPixmap(offset, pixmap);
    painter->restore();
}

OvixPressable::OvixPressable(QWidget *target, OvixMotionGate motionPlays)
    : QObject(target), target_(target), motionPlays_(std::move(motionPlays)), effect_(new OvixScaleEffect(target))
{
    // The widget takes ownership of the effect, and Qt deletes one set on it earlier.
    target->setGraphicsEffect(effect_);
    scale_ = pressAnimation(this, 1.0, [this](double v) { effect_->setScale(v); });
    opacity_ = pressAnimation(this, 1.0, [this](double v) { effect_->setOpacity(v); });
    target->installEventFilter(this);
}

// Presses are ignored while disabled, so turning it on again finds nothing pressed and waits for a
// new press.
void OvixPressable::setEnabled(bool enabled)
{
    enabled_ = enabled;
    if (!enabled)
        setPressed(false);
    else
        animate();
}

bool OvixPressable::shownPressed() const
{
    return pressed_ && enabled_ && motionPlays_();
}

bool OvixPressable::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != target_)
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    // Qt sends the second press of a double click as this event instead of MouseButtonPress.
    case QEvent::MouseButtonDblClick:
    case QEvent::TouchBegin:
        if (enabled_)
            setPressed(true);
        break;
    case QEvent::MouseButtonRelease:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
    // A widget hidden while held may not get the release, so hiding counts as one.
    case QEvent::Hide:
        setPressed(false);
        break;
    default:
        break;
    }
    return false;
}

void OvixPressable::setPressed(bool pressed)
{
    if (pressed_ == pressed)
        return;
    pressed_ = pressed;
    animate();
}

void OvixPressable::animate()
{
    const bool shown = shownPressed();
    const double scale = shown ? kPressedScale : 1.0;
    const double opacity = shown ? kPressedOpacity : 1.0;
    if (!motionPlays_()) {
        jumpTo(*scale_, scale);
        jumpTo(*opacity_, opacity);
        return;
    }
    // The end value is compared, not the current one, so a run already heading for the target
    // isn't restarted.
    if (scale_->endValue().toDouble() != scale)
        runTo(*scale_, scale, kMillis, shown ? OvixCurves::standard() : OvixCurves::overshoot());
    if (opacity_->endValue().toDouble() != opacity)
        runTo(*opacity_, opacity, kMillis, OvixCurves::standard());
}

OvixSelectPop::OvixSelectPop(QWidget *target, OvixMotionGate motionPlays)
    : QObject(target), motionPlays_(std::move(motionPlays)), effect_(new OvixScaleEffect(target)),
      animation_(pressAnimation(this, 1.0, [this](double v) { effect_->setScale(v); }))
{
    target->setGraphicsEffect(effect_);
    animation_->setStartValue(kStartScale);
    animation_->setEndValue(1.0);
    animation_->setDuration(kMillis);
    animation_->setEasingCurve(OvixCurves::overshoot());
    // A hidden widget waits for its first Show event, so that the pop isn't spent unseen.
    if (target->isVisible())
        start();
    else
        target->installEventFilter(this);
}

bool OvixSelectPop::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Show) {
        watched->removeEventFilter(this);
        start();
    }
    return false;
}

void OvixSelectPop::start()
{
    if (started_)
        return;
    started_ = true;
    if (!motionPlays_()) {
        // The animation is put at its end too, so that it agrees with the effect.
        animation_->setCurrentTime(kMillis);
        effect_->setScale(1.0);
        return;
    }
    effect_->setScale(kStartScale);
    animation_->start();
}

} // namespace orvane
