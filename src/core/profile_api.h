#pragma once

#include <QCoro/QCoroTask>

namespace orvane {

// The own profile, user cards, limits, the push switch and stickers.
class ProfileApi
{
public:
    virtual ~ProfileApi() = default;
};

} // namespace orvane
