#pragma once

#include "core/records/favourite_records.h"
#include "friends/friend_screens.h"

#include <QCoro/QCoroTask>
#include <functional>

class QWidget;

namespace orvane {

class NimSdk;

// How the favourites list opens its pages: each pushes its page as `screens` push pages and
// answers whether the list must be read again (a saved new favourite; any visit of a detail).
struct FavoriteOpeners
{
    std::function<QCoro::Task<bool>(QWidget *from)> openCreate;
    std::function<QCoro::Task<bool>(QWidget *from, FavoriteItem item)> openDetail;
};

// The create and detail pages over the session of `screens`; forwarding picks its target
// through the IM SDK's conversations when there is one (`sdk` outlives the pages).
FavoriteOpeners favoriteOpeners(FriendScreens screens, NimSdk *sdk);

} // namespace orvane
