#pragma once

#include "lumet/update_urgency.h"

#include <QCoro/QCoroTask>

namespace orvane {

// What the start-up update gate needs of the update controller.
class StartupUpdateSource
{
public:
    virtual ~StartupUpdateSource() = default;
    // The silent check, run the first time it is called and returning at once afterwards.
    // It may outlive its caller's wait: the check must own what it touches.
    virtual QCoro::Task<void> runSilentCheckOnce() = 0;
    virtual UpdateUrgency urgency() const = 0;
};

} // namespace orvane
