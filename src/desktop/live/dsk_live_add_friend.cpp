#include "desktop/live/dsk_live_add_friend.h"

#include "desktop/shell/dsk_framed_page.h"
#include "friends/add_friend_page.h"

namespace orvane {

void dskOpenAddFriend(QWidget *from, std::shared_ptr<CoreClient> core, SessionInfo session, DskAddFriendOpeners openers,
                      std::function<void(const FriendOpening &opening)> openPerson,
                      std::function<void(QWidget *from, const QString &teamId)> openTeamLookup)
{
    if (!from || !core)
        return;
    FriendScreens screens = dskFriendScreens(std::move(core), std::move(session));
    screens.openPerson = std::move(openPerson);
    screens.openJoinedTeam = std::move(openers.team);
    screens.openTeamLookup = std::move(openTeamLookup);
    dskPushFramedPage(from, new AddFriendPage(std::move(screens)), QStringLiteral("addFriend"));
}

} // namespace orvane
