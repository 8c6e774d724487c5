/*
 * Gathers what the team news page needs from a mounted live home and pushes the page framed,
 * without waiting for it to close.
 */
#include "desktop/live/dsk_live_team_news.h"

#include "desktop/live/dsk_live_home.h"
#include "desktop/live/dsk_live_profile.h"
#include "desktop/shell/dsk_framed_page.h"
#include "im/session/nim_session.h"
#include "im/teams/team_ops.h"
#include "teams/news/team_news_page.h"

namespace orvane {

void dskOpenTeamNews(QWidget *from, DskLiveHome *home, std::function<void(QWidget *, FriendOpening)> openPerson)
{
    if (!from || !home || !home->mounted() || !home->args().core)
        return;
    const LiveHomeArgs &args = home->args();
    TeamNewsInputs inputs;
    inputs.screens = dskFriendScreens(args.core, args.session);
    // Has to follow the line above, which assigns the whole struct and would overwrite the opener.
    inputs.screens.openPerson = dskProfileOpener(from, std::move(openPerson));
    // Without an IM session decideOnCloud keeps its default value.
    if (args.nim)
        inputs.decideOnCloud = teamJoinCloudDecision(std::make_shared<NimTeamOps>(args.nim->sdk()));
    // The home holds the ledger bound for its session: the page reads it without binding it.
    if (TeamExitLog *ledger = home->teamExits()) {
        // Both fields go together: without a ledger from the home, bindLedger keeps its default
        // too.
        inputs.ledger = ledger;
        inputs.bindLedger = false;
    }
    inputs.badge = home->teamNewsBadge();
    [[maybe_unused]] auto pushed = dskPushFramedPage(from, new TeamNewsPage(std::move(inputs)), QStringLiteral("teamNews"));
}

} // namespace orvane
