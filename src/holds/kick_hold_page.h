#pragma once

#include "holds/access_hold.h"
#include "holds/hold_scaffold.h"

#include <functional>

namespace orvane {

// The kick page: the session already ended elsewhere, so the only way on is signing in again.
class KickHoldPage : public HoldScaffold
{
public:
    KickHoldPage(const OvixTheme &theme, const AccessHold &hold, std::function<void()> leaveHold,
                 QWidget *parent = nullptr);
};

} // namespace orvane
