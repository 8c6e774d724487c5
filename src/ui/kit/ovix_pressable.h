#pragma once

#include "ui/theme/ovix_motion.h"

#include <QGraphicsEffect>
#include <QObject>

class QVariantAnimation;
class QWidget;

namespace orvane {

// Draws a widget scaled about its centre and faded, without touching its layout.
class OvixScaleEffect : public QGraphicsEffect
{
public:
    explicit OvixScaleEffect(QObject *parent = nullptr) : QGraphicsEffect(parent) {}

    double scale() const { return scale_; }
    double opacity() const { return opacity_; }
    void setScale(double scale);
    void setOpacity(double opacity);

protected:
    void draw(QPainter *painter) override;

private:
    double scale_ = 1;
    double opacity_ = 1;
};

// The press motion of a tappable widget: while a pointer is down on it, it shrinks to 0.97 and
// dims to 0.86 in 100 ms, and springs back when released. Events still reach the widget.
class OvixPressable : public QObject
{
public:
    static constexpr double kPressedScale = 0.97;
    static constexpr double kPressedOpacity = 0.86;
    static constexpr int kMillis = 100;

    explicit OvixPressable(QWidget *target, OvixMotionGate motionPlays = defaultMotionGate());

    bool pressed() const { return pressed_; }
    bool enabled() const { return enabled_; }
    // Turning it off clears a press still held.
    void setEnabled(bool enabled);
    bool shownPressed() const;

    const OvixScaleEffect &effect() const { return *effect_; }
    const QVariantAnimation &scaleAnimation() const { return *scale_; }
    const QVariantAnimation &opacityAnimation() const { return *opacity_; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void setPressed(bool pressed);
    void animate();

    QWidget *target_;
    OvixMotionGate motionPlays_;
    OvixScaleEffect *effect_;
    QVariantAnimation *scale_;
    QVariantAnimation *opacity_;
    bool pressed_ = false;
    bool enabled_ = true;
};

// A one-time pop of a widget that has just become selected: 0.82 to full size in 420 ms,
// springing slightly past it; at full size at once when motion is off.
class OvixSelectPop : public QObject
{
public:
    static constexpr double kStartScale = 0.82;
    static constexpr int kMillis = 420;

    explicit OvixSelectPop(QWidget *target, OvixMotionGate motionPlays = defaultMotionGate());

    bool started() const { return started_; }
    const OvixScaleEffect &effect() const { return *effect_; }
    const QVariantAnimation &animation() const { return *animation_; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void start();

    OvixMotionGate motionPlays_;
    OvixScaleEffect *effect_;
    QVariantAnimation *animation_;
    bool started_ = false;
};

} // namespace orvane
