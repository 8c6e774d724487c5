/*
 * Turns signals of the IM friend and user services into one plain callback that says that
 * something changed, not what. The subscriber keeps raw pointers to both services and checks a
 * weak token before it touches them. The connections are made without a context object, so the
 * returned handles are the means to end a subscription while the services live.
 */
#include "friends/contact_events.h"

#include "core/transport/errors.h"
#include "imsdk/nim_friend_service.h"
#include "imsdk/nim_sdk.h"
#include "imsdk/nim_user_service.h"

namespace orvane {

FriendEventSubscriber nimContactEvents(NimFriendService &friends, NimUserService &users,
                                       std::weak_ptr<const void> alive)
{
    // The second callback is left unnamed because it is never called.
    return [friends = &friends, users = &users, alive = std::move(alive)](
               std::function<void()> onEvent, std::function<void(const QString &)>) {
        if (alive.expired())
            throw StateError(QStringLiteral("IM SDK closed"));
        // Accepts any signal arguments and drops them, so one lambda fits all the signals below.
        // Each connection keeps its own copy of onEvent.
        const auto any = [onEvent](auto &&...) { onEvent(); };
        return QList<QMetaObject::Connection>{
            QObject::connect(friends, &NimFriendService::friendAdded, any),
            QObject::connect(friends, &NimFriendService::friendDeleted, any),
            QObject::connect(friends, &NimFriendService::friendInfoChanged, any),
            QObject::connect(friends, &NimFriendService::friendApplicationReceived, any),
            QObject::connect(friends, &NimFriendService::friendApplicationRejected, any),
            QObject::connect(users, &NimUserService::userProfilesChanged, any),
            QObject::connect(users, &NimUserService::blockListAdded, any),
            QObject::connect(users, &NimUserService::blockListRemoved, any),
        };
    };
}

FriendEventSubscriber nimContactEvents(NimSdk &sdk)
{
    return nimContactEvents(sdk.friendService(), sdk.userService(), sdk.lifetime());
}

} // namespace orvane
