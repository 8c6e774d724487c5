#include "desktop/live/dsk_live_favorites.h"

#include "desktop/shell/dsk_framed_page.h"
#include "friends/forward_target_picker_page.h"
#include "im/session/nim_session.h"

namespace orvane {

FavoritesPageSeams dskFavoritesSeams(const LiveHomeArgs &args)
{
    FavoritesPageSeams seams;
    seams.pickTarget = [core = args.core, session = args.session, nim = args.nim](QWidget *from) {
        return pickForwardTarget(dskFriendScreens(core, session), from, nim ? &nim->sdk() : nullptr);
    };
    return seams;
}

DskPageBuilder dskFavoritesBuilder(const LiveHomeArgs &args)
{
    return [args]() -> QWidget * { return new FavoritesPage(args.core, args.session, dskFavoritesSeams(args)); };
}

} // namespace orvane
