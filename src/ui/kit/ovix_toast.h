#pragma once

#include "ui/theme/ovix_motion.h"

#include <QColor>
#include <QFont>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <chrono>
#include <memory>

class QVariantAnimation;

namespace orvane {

class OvixTheme;
class Timer;
class TimerSource;

// A short floating message at the bottom of a page; it leaves by itself after two seconds.
class OvixToast : public QWidget
{
public:
    static constexpr int kShownMillis = 2000;
    static constexpr int kInMillis = 280;
    static constexpr int kOutMillis = 180;
    static constexpr int kRadius = 12;
    static constexpr int kSideMargin = 15;
    static constexpr int kBottomMargin = 10;
    static constexpr int kPaddingX = 16;
    static constexpr int kPaddingY = 14;

    OvixToast(const OvixTheme &theme, const QString &text, TimerSource &timers, OvixMotionGate motionPlays, QWidget *host);
    ~OvixToast() override;

    QString text() const { return text_; }
    bool leaving() const { return leaving_; }
    // Where it rests on its host.
    QRect restingGeometry() const;
    // Stays this long from now instead of the usual two seconds (a failure the user should read).
    void holdFor(std::chrono::milliseconds shown);
    // Slides out (at once without motion) and deletes itself.
    void dismiss();
    // Gone at once, for a toast that a newer one replaces.
    void removeNow();

    const QVariantAnimation &slide() const { return *slide_; }

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void slideTo(int y, int millis, const QEasingCurve &curve);

    QString text_;
    QFont font_;
    QColor background_, foreground_;
    OvixMotionGate motionPlays_;
    std::unique_ptr<Timer> timer_;
    QVariantAnimation *slide_;
    bool leaving_ = false;
};

// Shows text on the nearest page of `from` (its scaffold, else its window), replacing the toast
// shown there.
QPointer<OvixToast> showOvixToast(QWidget *from, const QString &text, const OvixTheme &theme, TimerSource &timers,
                                  OvixMotionGate motionPlays = defaultMotionGate());
QPointer<OvixToast> showOvixToast(QWidget *from, const QString &text, const OvixTheme &theme);

} // namespace orvane
