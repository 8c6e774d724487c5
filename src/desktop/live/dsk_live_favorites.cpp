/*
 * Builds the desktop's favourites page. Each call of the builder makes a new page, with the
 * openers, forward picker and storage service that dskFavoritesSeams collects.
 */
#include "desktop/live/dsk_live_favorites.h"

#include "desktop/shell/dsk_framed_page.h"
#include "favorites/detail/favorite_forward_item.h"
#include "favorites/favorite_openers.h"
#include "im/session/nim_session.h"
#include "imsdk/nim_sdk.h"
#include "imsdk/nim_storage_service.h"

namespace orvane {

FavoritesPageSeams dskFavoritesSeams(const LiveHomeArgs &args)
{
    // The pages open framed over the window; forwarding picks among the IM SDK's conversations.
    const FriendScreens screens = dskFriendScreens(args.core, args.session);
    // Null without an IM session: the openers and picker are then given null, and storage stays
    // unset.
    NimSdk *sdk = args.nim ? &args.nim->sdk() : nullptr;
    const FavoriteOpeners openers = favoriteOpeners(screens, sdk);
    FavoritesPageSeams seams;
    seams.openCreate = openers.openCreate;
    seams.openDetail = openers.openDetail;
    seams.pickTarget = favoriteTargetPicker(screens, sdk);
    if (sdk)
        seams.storage = &sdk->storageService();
    return seams;
}

DskPageBuilder dskFavoritesBuilder(const LiveHomeArgs &args)
{
    // Captures a copy of args, so the builder can run after the caller's own are gone.
    return [args]() -> QWidget * { return new FavoritesPage(args.core, args.session, dskFavoritesSeams(args)); };
}

} // namespace orvane
