/*
 * Reads the kit's link at the moment of each call, treating a link that is gone as no client and
 * not offline, and gathers the kit's fields into friends screens.
 */
#include "chat_open/chat_page_kit.h"

#include "core/api/live_link.h"
#include "friends/friend_faces.h"

namespace orvane {

std::shared_ptr<CoreClient> kitClient(const ChatPageKit &kit)
{
    return kit.link ? kit.link->coreClient() : nullptr;
}

bool kitOffline(const ChatPageKit &kit) { return kit.link && kit.link->offline(); }

FriendScreens friendScreensOfKit(const ChatPageKit &kit)
{
    FriendScreens screens;
    screens.client = kitClient(kit);
    screens.session = kit.session;
    screens.theme = kit.theme;
    screens.push = kit.push;
    screens.faces = kit.faces;
    return screens;
}

} // namespace orvane
