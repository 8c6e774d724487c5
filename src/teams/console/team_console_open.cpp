#include "teams/console/team_console_open.h"

#include "friends/friend_screens.h"
#include "teams/profile/team_profile_page.h"

#include <QVariant>

namespace orvane {

QCoro::Task<bool> openTeamConsole(QWidget *from, TeamProfileInputs inputs)
{
    inputs.console = true;
    // The console has no chat settings section of its own; the card keeps them.
    inputs.chatSettings.reset();
    const FriendScreens screens = inputs.screens;
    auto *page = new TeamProfilePage(std::move(inputs));
    const QVariant result = co_await pushFriendPage(screens, from, page, QStringLiteral("teamConsole"));
    co_return result.typeId() == QMetaType::Bool && result.toBool();
}

} // namespace orvane
