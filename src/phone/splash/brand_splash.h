#pragma once

#include "ui/theme/ovix_motion.h"

#include <QColor>
#include <QPointer>
#include <QWidget>
#include <chrono>
#include <memory>

class QStackedLayout;

namespace orvane {

class Timer;
class TimerSource;

// The phone layout's boot page: the brand lockup centred on the page background.
class BrandSplashPage : public QWidget
{
public:
    explicit BrandSplashPage(QColor background, QWidget *parent = nullptr);
    void setBackground(QColor background);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor background_;
};

// Keeps the splash in front of whatever the phone home chooses until 900 ms after the gate's
// first frame (three beats of 300 ms), or no longer than that frame when motion is off; from
// then on it shows its content for good.
class BrandSplashGate : public QWidget
{
public:
    static constexpr std::chrono::milliseconds kHold{900};

    BrandSplashGate(QColor background, TimerSource &timers, OvixMotionGate motionPlays = defaultMotionGate(),
                    QWidget *parent = nullptr);
    ~BrandSplashGate() override;

    // Shows this page once the gate is open; the previous content goes (deleted later).
    void setContent(QWidget *content);
    QWidget *content() const { return content_; }
    bool open() const { return open_; }
    void setBackground(QColor background);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void openGate();

    QStackedLayout *stack_;
    BrandSplashPage *splash_;
    QPointer<QWidget> content_;
    TimerSource &timers_;
    OvixMotionGate motionPlays_;
    std::unique_ptr<Timer> timer_;
    bool framed_ = false;
    bool open_ = false;
};

} // namespace orvane
