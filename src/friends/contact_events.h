#pragma once

#include "contacts/friends_badge.h"

#include <memory>

namespace orvane {

class NimFriendService;
class NimSdk;
class NimUserService;

// The IM events after which the contacts directory is read again: friend added, deleted or
// changed, friend application received or rejected, user profiles changed, and an account
// added to or removed from the block list. Each event, whatever it carries, calls onEvent.
// Subscribing throws once `alive` has expired (the SDK has begun to close); the services must
// outlive the subscriber.
FriendEventSubscriber nimContactEvents(NimFriendService &friends, NimUserService &users,
                                       std::weak_ptr<const void> alive);
FriendEventSubscriber nimContactEvents(NimSdk &sdk);

} // namespace orvane
