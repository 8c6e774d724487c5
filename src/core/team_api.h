#pragma once

#include <QCoro/QCoroTask>

namespace orvane {

// Teams on the product server: creation, profile, administration, side records.
class TeamApi
{
public:
    virtual ~TeamApi() = default;
};

} // namespace orvane
