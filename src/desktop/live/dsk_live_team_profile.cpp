/*
 * Opens a team's profile or its management console over the live home's session. Both coroutines
 * build their inputs through dskTeamInputs, so they share the same preconditions and the same link
 * to the open conversation. They differ in what they give back: the profile returns the result its
 * page closes with, while the console only completes. When the inputs cannot be built nothing
 * opens, and the profile gives an invalid QVariant.
 */
#include "desktop/live/dsk_live_team_profile.h"

#include "desktop/live/dsk_live_home.h"
#include "desktop/live/dsk_live_profile.h"
#include "desktop/shell/dsk_framed_page.h"
#include "im/read/chat_read_provider.h"
#include "im/session/nim_session.h"
#include "im/teams/team_events.h"
#include "teams/console/team_console_open.h"
#include "teams/profile/team_profile_page.h"

namespace orvane {

// Gives the same invalid QVariant as dskOpenTeamProfile does without inputs, so a caller needs
// only one path for both.
QCoro::Task<QVariant> dskNoTeamProfile()
{
    co_return QVariant();
}

namespace {

// The team's pages with the live home's session, IM session and history clear.
std::optional<TeamProfileInputs> dskTeamInputs(QWidget *from, DskLiveHome *home, const QString &teamId,
                                               std::function<DskDesktopShellView *()> shell,
                                               std::function<void(QWidget *, FriendOpening)> openPerson)
{
    // Trimmed once, so the blank test, the page and the comparison with the open conversation all
    // use the same id.
    const QString team = teamId.trimmed();
    if (!from || !home || !home->mounted() || team.isEmpty() || !home->args().core)
        return std::nullopt;
    const LiveHomeArgs args = home->args();
    TeamProfileInputs inputs;
    inputs.screens = dskFriendScreens(args.core, args.session);
    inputs.screens.openPerson = dskProfileOpener(from, std::move(openPerson));
    inputs.teamId = team;
    inputs.nim = args.nim;
    inputs.uploader = args.uploader;
    // The event source belongs to the IM session's SDK; without a session the field keeps its
    // default.
    if (args.nim)
        inputs.teamEvents = &liveTeamEvents(args.nim->sdk());
    inputs.readPort = home->readPort();
    const QPointer<DskLiveHome> live(home);
    // The page may ask for these after the home is gone; it then gets empty services, not a call
    // through a dangling pointer.
    inputs.clearServices = [live] { return live ? live->clearServices() : ChatClearServices{}; };
    // The open conversation's own team brings its settings and its history along.
    if (const std::optional<ConversationSummary> &opened = home->openedRow();
        opened && opened->peer.isTeam() && opened->peer.teamId.value_or(QString()).trimmed() == team) {
        // With team 42 open, a request for 42 gets the settings, the conversation and the cleared
        // callback; a request for 43 gets none of the three.
        ChatSettingsParams settings;
        settings.session = args.session;
        settings.conversation = *opened;
        settings.readPort = inputs.readPort;
        // No read source counts as not local.
        settings.localSource = args.reads && args.reads->mode() == OvixDataSource::Local;
        settings.stickTops = args.stickTop;
        settings.profileLayout = true;
        inputs.chatSettings = settings;
        inputs.conversation = *opened;
        inputs.onCleared = home->clearedCallback(*opened);
    }
    // Does nothing once the home is gone; the shell is asked for at the time of the call.
    inputs.enterChat = [live, shell](const ConversationSummary &conversation) {
        if (live && shell)
            dskOpenInPane(live, shell(), conversation);
    };
    return inputs;
}

} // namespace

QCoro::Task<QVariant> dskOpenTeamProfile(QWidget *from, DskLiveHome *home, QString teamId,
                                         std::function<DskDesktopShellView *()> shell,
                                         std::function<void(QWidget *, FriendOpening)> openPerson)
{
    std::optional<TeamProfileInputs> inputs = dskTeamInputs(from, home, teamId, std::move(shell), std::move(openPerson));
    if (!inputs)
        co_return QVariant();
    co_return co_await dskPushFramedPage(from, new TeamProfilePage(std::move(*inputs)), QStringLiteral("teamProfile"));
}

QCoro::Task<void> dskOpenTeamConsole(QWidget *from, DskLiveHome *home, QString teamId,
                                     std::function<DskDesktopShellView *()> shell,
                                     std::function<void(QWidget *, FriendOpening)> openPerson)
{
    std::optional<TeamProfileInputs> inputs = dskTeamInputs(from, home, teamId, std::move(shell), std::move(openPerson));
    if (inputs)
        co_await openTeamConsole(from, std::move(*inputs));
}

} // namespace orvane
