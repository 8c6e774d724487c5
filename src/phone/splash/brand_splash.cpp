/*
 * Paints the boot page and holds it as the first page of a stack until the gate opens. The gate's
 * first paint starts the wait: the gate opens on a later event-loop turn when motion is off, or
 * after kHold on the given timer source. Content may be set before or after that; set before, it
 * waits behind the splash, and set after, it shows at once.
 */
#include "phone/splash/brand_splash.h"

#include "core/base/time_source.h"
#include "ui/kit/brand_mark.h"

#include <QPainter>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>

namespace orvane {

BrandSplashPage::BrandSplashPage(QColor background, QWidget *parent) : QWidget(parent), background_(background)
{
    setObjectName(QStringLiteral("splash"));
    auto *layout = new QVBoxLayout(this);
    layout->addStretch(1);
    layout->addWidget(new BrandLockup(std::nullopt, BrandLockupTone(), this), 0, Qt::AlignHCenter);
    layout->addStretch(1);
}

void BrandSplashPage::setBackground(QColor background)
{
    background_ = background;
    update();
}

void BrandSplashPage::paintEvent(QPaintEvent *) { QPainter(this).fillRect(rect(), background_); }

BrandSplashGate::BrandSplashGate(QColor background, TimerSource &timers, OvixMotionGate motionPlays, QWidget *parent)
    : QWidget(parent), stack_(new QStackedLayout(this)), splash_(new BrandSplashPage(background)), timers_(timers),
      motionPlays_(std::move(motionPlays))
{
    setObjectName(QStringLiteral("brandSplashGate"));
    stack_->setContentsMargins(0, 0, 0, 0);
    stack_->addWidget(splash_);
}

BrandSplashGate::~BrandSplashGate() = default;

void BrandSplashGate::setBackground(QColor background)
{
    splash_->setBackground(background);
}

void BrandSplashGate::setContent(QWidget *content)
{
    QWidget *old = content_;
    content_ = content;
    if (content)
        stack_->addWidget(content);
    // Before opening, adding a page to a stack that already has one leaves the current page alone,
    // so the splash stays in front.
    if (open_ && content)
        stack_->setCurrentWidget(content);
    // Setting the same page again must not delete it. The new page is already current here, so
    // taking the old one out does not change what shows.
    if (old && old != content) {
        stack_->removeWidget(old);
        old->hide();
        // The old page may be the sender of the call that replaced it.
        old->deleteLater();
    }
}

void BrandSplashGate::paintEvent(QPaintEvent *event)
{
    QWidget::paintEvent(event);
    // Later repaints stop here, so they cannot restart the hold.
    if (framed_)
        return;
    framed_ = true;
    // Counted from the first frame, so a slow start does not eat into the splash. Opened after
    // the frame, not inside its paint.
    if (!motionPlays_()) {
        QTimer::singleShot(0, this, [this] { openGate(); });
        return;
    }
    timer_ = timers_.createTimer([this] { openGate(); });
    timer_->start(kHold);
}

void BrandSplashGate::openGate()
{
    if (open_)
        return;
    open_ = true;
    // With no content yet the splash stays up; open_ is already set, so the next setContent
    // switches to its page.
    if (content_)
        stack_->setCurrentWidget(content_);
}

} // namespace orvane
