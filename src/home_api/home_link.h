#pragma once

#include "core/api/live_link.h"

namespace orvane {

// The link of the signed-in home: the home is the only one that announces changes; pages only
// read and listen.
class HomeLink : public LiveLink
{
    Q_OBJECT

public:
    using LiveLink::LiveLink;
    ~HomeLink() override;
};

} // namespace orvane
