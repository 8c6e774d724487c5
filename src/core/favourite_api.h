#pragma once

#include <QCoro/QCoroTask>

namespace orvane {

// Favourites kept on the product server.
class FavouriteApi
{
public:
    virtual ~FavouriteApi() = default;
};

} // namespace orvane
