#pragma once

#include "desktop/shell/dsk_shell_inputs.h"
#include "favorites/list/favorites_page.h"
#include "home_api/home_pages.h"

namespace orvane {

// The seams of the favourites list on the desktop: the forward picker is pushed framed over
// the window, with the friends and teams of the session.
FavoritesPageSeams dskFavoritesSeams(const LiveHomeArgs &args);

// Makes the me pane's "收藏" page over the live home's client and session, light.
DskPageBuilder dskFavoritesBuilder(const LiveHomeArgs &args);

} // namespace orvane
