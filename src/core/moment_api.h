#pragma once

#include <QCoro/QCoroTask>

namespace orvane {

// Moments with their comments and likes.
class MomentApi
{
public:
    virtual ~MomentApi() = default;
};

} // namespace orvane
