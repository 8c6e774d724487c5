#pragma once

#include "holds/hold_scaffold.h"
#include "holds/lock_hold_controller.h"

class QLabel;

namespace orvane {

class OvixButton;

// The lock page: the reason, the time left and the retry that opens when the lock runs out.
class LockHoldPage : public HoldScaffold
{
public:
    static constexpr QRgb kCountdownColour = 0xFFFF9200;
    static constexpr int kCountdownSize = 28;

    LockHoldPage(const OvixTheme &theme, AccessHold hold, std::function<void()> leaveHold,
                 const Clock &clock = systemClock(), TimerSource &timers = systemTimers(), QWidget *parent = nullptr);

    LockHoldController &controller() { return *controller_; }

private:
    void render();

    LockHoldController *controller_;
    QLabel *countdown_;
    OvixButton *button_;
};

} // namespace orvane
