/*
 * Shows a lock as a hold frame with a countdown and a retry button beneath it. The page keeps no
 * time of its own: the controller, created as its child, ticks, and each tick calls render(),
 * which reads the countdown and the retry state again.
 */
#include "holds/lock_hold_page.h"

#include "holds/hold_icon.h"
#include "ui/kit/ovix_button.h"

#include <QLabel>
#include <QVBoxLayout>
#include <cmath>

namespace orvane {
namespace {

HoldFrame lockHoldFrame(const AccessHold &hold)
{
    return {QStringLiteral("lockHoldPage"), QColor::fromRgba(LockHoldPage::kCountdownColour), HoldGlyph::kLock,
            QStringLiteral("账号已暂时冻结"), QStringLiteral("lockHoldTitle"),
            QStringLiteral("到期后将自动恢复，到时可以再试登录。"), QStringLiteral("lockHoldHint"), hold.message, true};
}

} // namespace

// The base class is initialised before the members, so lockHoldFrame still reads `hold` whole
// before the controller's initialiser moves it away.
LockHoldPage::LockHoldPage(const OvixTheme &theme, AccessHold hold, std::function<void()> leaveHold,
                           const Clock &clock, TimerSource &timers, QWidget *parent)
    : HoldScaffold(theme, lockHoldFrame(hold), parent),
      controller_(new LockHoldController(std::move(hold), std::move(leaveHold), clock, timers, this))
{
    auto *area = new QWidget;
    auto *rows = new QVBoxLayout(area);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(16);
    OvixTextStyle style{QColor::fromRgba(kCountdownColour), kCountdownSize, 600, 1.25};
    countdown_ = holdLabel(QString(), style.font(theme.fontFamilies), style.colour,
                           QStringLiteral("lockHoldCountdown"), area);
    countdown_->setMinimumHeight(int(std::ceil(style.lineHeight())));
    rows->addWidget(countdown_);
    OvixButtonLook look;
    look.expand = true;
    button_ = new OvixButton(theme, QStringLiteral("重新登录"), look, defaultMotionGate(), area);
    button_->setKey(QStringLiteral("lockHoldRetryButton"));
    rows->addWidget(button_);
    setActionArea(area);

    connect(controller_, &LockHoldController::ticked, this, [this] { render(); });
    // The first tick is a second away; without this call the countdown would stay blank until
    // then.
    render();
}

void LockHoldPage::render()
{
    countdown_->setText(controller_->countdownText());
    // retry() checks the time again, so a click is judged by the clock at that moment and not by
    // the last render.
    if (controller_->canRetry())
        button_->setAction([this] { controller_->retry(); });
    else
        button_->setAction({});
}

} // namespace orvane
