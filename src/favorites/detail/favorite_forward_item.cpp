/*
 * Chains three awaits: pick a target, turn it into a conversation id, send the item there.
 */
#include "favorites/detail/favorite_forward_item.h"

#include "core/transport/errors.h"
#include "friends/forward_target_picker_page.h"
#include "friends/friend_screens.h"

namespace orvane {

FavoriteTargetPick favoriteTargetPicker(const FriendScreens &screens, NimSdk *sdk)
{
    return [screens, sdk](QWidget *from) { return pickForwardTarget(screens, from, sdk); };
}

QCoro::Task<bool> forwardFavoriteItem(QPointer<QWidget> context, FavoriteTargetPick pick,
                                      std::shared_ptr<CoreClient> client, FavoriteItem item, SessionInfo session,
                                      FavoriteForwardOptions options)
{
    if (!context || !pick)
        co_return false;
    const std::optional<ForwardTarget> target = co_await pick(context.data());
    // The widget may be destroyed while the picker is open, so the QPointer is tested again after
    // the await.
    if (!target || !context)
        co_return false;
    const std::optional<qint64> conversationId =
        co_await coreConversationIdForForwardTarget(session.token, client, *target);
    // An id of zero or less counts as no conversation, just like an empty optional, so nothing is
    // sent to it.
    if (!conversationId || *conversationId <= 0)
        throw StateError(QStringLiteral("这个群还没有会话"));
    co_await sendFavoriteForward(session.token, *conversationId, client, std::move(item), std::move(options));
    co_return true;
}

} // namespace orvane
