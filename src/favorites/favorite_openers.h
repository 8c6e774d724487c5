#pragma once

#include "core/records/favourite_records.h"
#include "friends/friend_screens.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <functional>

class QWidget;

namespace orvane {

class NimSdk;
class NimStorageService;

// How the favourites list opens its pages: each pushes its page as `screens` push pages and
// answers whether the list must be read again (a saved new favourite; any visit of a detail).
struct FavoriteOpeners
{
    std::function<QCoro::Task<bool>(QWidget *from)> openCreate;
    std::function<QCoro::Task<bool>(QWidget *from, FavoriteItem item)> openDetail;
};

// The create and detail pages over the session of `screens`; forwarding picks its target
// through the IM SDK's conversations when there is one (`sdk` outlives the pages). Pictures
// and files at the IM storage's own addresses are fetched through `storage`, the SDK's when
// none is given.
FavoriteOpeners favoriteOpeners(FriendScreens screens, NimSdk *sdk, QPointer<NimStorageService> storage = {});

} // namespace orvane
