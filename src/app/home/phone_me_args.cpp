#include "app/home/phone_me_args.h"

#include "app/entry/app_services.h"
#include "app/session/session_store.h"
#include "desktop/shell/dsk_framed_page.h"
#include "home_api/home_pages.h"

namespace orvane {

MePageArgs phoneMeArgs(const LiveHomeArgs &live, const AppServices &services, const OvixTheme &theme)
{
    MePageArgs args;
    args.session = live.session;
    args.client = live.core;
    args.nim = live.nim;
    args.uploader = live.uploader;
    args.photos = services.photoLibrary;
    args.theme = theme;
    // The process's picture cache, so the header and the profile show the real face.
    args.faces = &DskFriendFaces::instance();
    if (const std::shared_ptr<AccountSessionStore> store = services.sessionStore) {
        args.rememberFace = [store](QString accid, QString avatarUrl, QString nickname) {
            // Not awaited: the saved entry catches up on its own; the store outlives the call.
            store->rememberFace(std::move(accid), std::move(avatarUrl), std::move(nickname));
        };
    }
    return args;
}

} // namespace orvane
