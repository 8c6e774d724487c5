#pragma once

#include "core/records/auth_records.h"
#include "core/records/favourite_records.h"
#include "friends/forward_target.h"
#include "im/favourites/favourite_forward.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

namespace orvane {

class CoreClient;
class NimSdk;
struct FriendScreens;

// Lets the user choose where a favourite goes, over the screen of `from`; none when they left.
// Not a coroutine lambda: its captures would dangle while the picker is open.
using FavoriteTargetPick = std::function<QCoro::Task<std::optional<ForwardTarget>>(QWidget *from)>;

// The forward target picker (friends and joined teams) pushed as the screens say. `sdk`
// outlives every pick.
FavoriteTargetPick favoriteTargetPicker(const FriendScreens &screens, NimSdk *sdk);

// Asks for a target over `context` and sends the favourite there. True when it was sent;
// false when no target was chosen or `context` is gone by then. Fails with StateError
// "这个群还没有会话" for a target without a server conversation, and with the send's failure.
QCoro::Task<bool> forwardFavoriteItem(QPointer<QWidget> context, FavoriteTargetPick pick,
                                      std::shared_ptr<CoreClient> client, FavoriteItem item, SessionInfo session,
                                      FavoriteForwardOptions options = {});

} // namespace orvane
