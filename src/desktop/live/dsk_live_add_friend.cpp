#include "desktop/live/dsk_live_add_friend.h"

#include "desktop/shell/dsk_framed_page.h"
#include "friends/add_friend_page.h"

namespace orvane {

DskPerson dskFoundPerson(const FriendOpening &found,
                         const std::function<std::optional<QString>(const std::optional<QString> &path)> &face)
{
    DskPerson person;
    person.accid = found.person.accid.trimmed();
    person.name = found.person.displayName();
    person.avatarUrl = face ? face(found.person.avatarUrl) : found.person.avatarUrl;
    person.account = found.accountEmail;
    person.starred = found.person.starred;
    person.remark = found.person.remark;
    return person;
}

FriendScreens dskFriendScreensOpening(std::shared_ptr<CoreClient> core, SessionInfo session,
                                      std::function<void(const DskPerson &person)> openPerson,
                                      std::function<DskPerson(const FriendOpening &opening)> toPerson)
{
    FriendScreens screens = dskFriendScreens(std::move(core), std::move(session));
    if (openPerson) {
        screens.openPerson = [openPerson = std::move(openPerson), toPerson = std::move(toPerson)](
                                 const FriendOpening &opening) { openPerson(toPerson(opening)); };
    }
    return screens;
}

void dskOpenAddFriend(QWidget *from, std::shared_ptr<CoreClient> core, SessionInfo session, DskAddFriendOpeners openers,
                      std::function<std::optional<QString>(const std::optional<QString> &path)> face)
{
    if (!from || !core)
        return;
    FriendScreens screens = dskFriendScreens(std::move(core), std::move(session));
    if (auto person = openers.person) {
        screens.openPerson = [person, face](const FriendOpening &found) {
            person(dskFoundPerson(found, face), found.sourceLabel.value_or(QString()));
        };
    }
    screens.openJoinedTeam = std::move(openers.team);
    dskPushFramedPage(from, new AddFriendPage(std::move(screens)), QStringLiteral("addFriend"));
}

} // namespace orvane
