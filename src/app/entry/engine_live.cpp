#include "app/entry/engine_live.h"

#include "app/entry/app_services.h"
#include "contacts/person_name_book.h"
#include "desktop/host/dsk_pref_store.h"
#include "desktop/ports/dsk_ports.h"
#include "social/moments_comment_badge.h"

namespace orvane {

DskLiveHomePageDeps engineLiveHomePageDeps(std::shared_ptr<QPointer<QWidget>> mainWindow,
                                           std::shared_ptr<SecureStorage> storage, const AppServices &services,
                                           PersonNameBook &names)
{
    DskLiveHomePageDeps live;
    live.ports = [mainWindow, storage, children = services.childWindows] {
        return createDskPorts(DskLivePortDeps{dskWindowIn(mainWindow), storage.get(), children});
    };
    live.prefs = std::make_shared<DskSecurePrefStore>(*storage);
    // Child chat windows reach the signed-in home through the engine's slot.
    live.home.childSlot = services.childSlot;
    // The one hidden-conversation controller, attached by whichever signed-in home is live.
    live.home.hidden = services.hidden.get();
    live.home.momentsBadge = &MomentsCommentBadge::instance();
    // Each signed-in page names people from its own account's book: binding to another
    // account empties what the previous one left.
    live.home.names = &names;
    live.home.bindNames = [book = &names](QString accid) { return book->bindAccount(std::move(accid)); };
    return live;
}

} // namespace orvane
