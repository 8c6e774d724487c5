/*
 * Opens the add-friend page: dskOpenAddFriend builds the session's friend screens, has
 * dskWithAddFriendEntries add the radar and QR openers, then sets the person and team openers and
 * pushes the page framed over the window.
 */
#include "desktop/live/dsk_live_add_friend.h"

#include "desktop/shell/dsk_framed_page.h"
#include "friends/add_friend_page.h"
#include "qr/my_qr_page.h"
#include "radar/radar_page.h"

namespace orvane {

FriendScreens dskWithAddFriendEntries(FriendScreens screens)
{
    // The pages opened from here get the screens without these entries: neither leads back.
    const FriendScreens base = screens;
    // The openers hold their own copy of the screens, so they still work after this function has
    // returned.
    screens.openRadar = [base](QWidget *from) { openRadarPage(base, from); };
    screens.openMyQr = [base](QWidget *from, const QString &name, const std::optional<QString> &accountLine) {
        openMyQrPage(base, from, name, accountLine);
    };
    return screens;
}

void dskOpenAddFriend(QWidget *from, std::shared_ptr<CoreClient> core, SessionInfo session, DskAddFriendOpeners openers,
                      std::function<void(const FriendOpening &opening)> openPerson,
                      std::function<void(QWidget *from, const QString &teamId)> openTeamLookup)
{
    // Tested before core is moved into the screens below; with either one null nothing opens.
    if (!from || !core)
        return;
    FriendScreens screens = dskWithAddFriendEntries(dskFriendScreens(std::move(core), std::move(session)));
    screens.openPerson = std::move(openPerson);
    screens.openJoinedTeam = std::move(openers.team);
    screens.openTeamLookup = std::move(openTeamLookup);
    dskPushFramedPage(from, new AddFriendPage(std::move(screens)), QStringLiteral("addFriend"));
}

} // namespace orvane
