/*
 * Opens the desktop's team pages over the live home's session. When an entry runs, it first asks
 * dskTeamEntryBase for the screens, arguments and cloud side that the pages share, and does
 * nothing when the home can no longer give them. The base then fills the inputs of one page, which
 * is pushed framed over the caller's window; the join link's check gets the same values directly.
 * The callbacks in the returned entries hold the home through a guarded pointer, so they may be
 * kept longer than the home lives.
 */
#include "desktop/live/dsk_live_team_entries.h"

#include "home_api/home_link.h"

#include "desktop/live/dsk_live_home.h"
#include "desktop/live/dsk_live_profile.h"
#include "desktop/shell/dsk_framed_page.h"
#include "im/session/nim_session.h"
#include "teams/create/create_team_page.h"
#include "teams/directory/team_directory_page.h"
#include "teams/lookup/team_lookup_page.h"

#include <QPointer>

namespace orvane {
namespace {

// What every team page of the entries is opened with; none once the home is gone.
struct DskTeamEntryBase
{
    FriendScreens screens;
    LiveHomeArgs args;
    TeamApplyOnCloud applyOnCloud;
};

std::optional<DskTeamEntryBase> dskTeamEntryBase(QWidget *from, DskLiveHome *home)
{
    // One test covers every entry: a null host, a home that is not mounted or one without a core
    // client gives no base, so callers only check the optional.
    if (!from || !home || !home->mounted() || !home->args().core)
        return std::nullopt;
    DskTeamEntryBase base;
    base.args = home->args();
    base.screens = dskFriendScreens(base.args.core, base.args.session);
    // Without an IM session applyOnCloud keeps its default value.
    if (base.args.nim)
        base.applyOnCloud = teamApplyOnCloudWith(base.args.nim->sdk());
    return base;
}

std::function<void(const ConversationSummary &)> dskTeamEntryChat(DskLiveHome *home,
                                                                   std::function<DskDesktopShellView *()> shell)
{
    // The page holding this callback can outlive the home, so the home is tested again when a chat
    // is opened. The shell is also looked up only then, not when the page is built.
    const QPointer<DskLiveHome> live(home);
    return [live, shell](const ConversationSummary &conversation) {
        if (live && shell)
            dskOpenInPane(live, shell(), conversation);
    };
}

} // namespace

void dskOpenTeamLookup(QWidget *from, DskLiveHome *home, const QString &teamId)
{
    std::optional<DskTeamEntryBase> base = dskTeamEntryBase(from, home);
    // A blank id opens nothing; " 123 " is looked up as 123.
    if (!base || teamId.trimmed().isEmpty())
        return;
    TeamLookupInputs inputs;
    inputs.screens = base->screens;
    inputs.teamId = teamId.trimmed();
    inputs.applyOnCloud = base->applyOnCloud;
    dskPushFramedPage(from, new TeamLookupPage(std::move(inputs)), QStringLiteral("teamLookup"));
}

DskTeamEntries dskLiveTeamEntries(DskLiveHome *home, std::function<DskDesktopShellView *()> shell)
{
    const QPointer<DskLiveHome> live(home);
    DskTeamEntries entries;
    // Captures the guarded pointer, not home: it reads as null once the home is destroyed, and
    // dskTeamEntryBase then gives none.
    entries.openCreate = [live, shell](QWidget *from) {
        std::optional<DskTeamEntryBase> base = dskTeamEntryBase(from, live);
        if (!base)
            return;
        CreateTeamInputs inputs;
        inputs.screens = base->screens;
        inputs.nim = base->args.nim;
        inputs.uploader = base->args.uploader;
        inputs.enterChat = dskTeamEntryChat(live, shell);
        dskPushFramedPage(from, new CreateTeamPage(std::move(inputs)), QStringLiteral("createTeam"));
    };
    entries.openDirectory = [live, shell](QWidget *from) {
        std::optional<DskTeamEntryBase> base = dskTeamEntryBase(from, live);
        if (!base)
            return;
        TeamDirectoryInputs inputs;
        inputs.screens = base->screens;
        inputs.nim = base->args.nim;
        inputs.uploader = base->args.uploader;
        inputs.reads = base->args.reads;
        inputs.link = base->args.home;
        inputs.applyOnCloud = base->applyOnCloud;
        inputs.enterChat = dskTeamEntryChat(live, shell);
        dskPushFramedPage(from, new TeamDirectoryPage(std::move(inputs)), QStringLiteral("teamDirectory"));
    };
    entries.openLookup = [live](QWidget *from, const QString &teamId) { dskOpenTeamLookup(from, live, teamId); };
    entries.joinByLink = [live](QWidget *from, const QString &teamId) {
        std::optional<DskTeamEntryBase> base = dskTeamEntryBase(from, live);
        // No framed page is pushed here; the check gets from as its host and the id as the link
        // gave it.
        if (base)
            presentTeamQrJoin(from, base->screens, teamId, base->applyOnCloud);
    };
    return entries;
}

} // namespace orvane
