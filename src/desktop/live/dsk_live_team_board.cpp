#include "desktop/live/dsk_live_team_board.h"

#include "desktop/live/dsk_live_boards.h"

#include <utility>

namespace orvane {

DskTeamBoard dskLiveTeamBoard(const DskLiveBoardSources &sources, DskTeamBoard personOps)
{
    Q_UNUSED(sources);
    return personOps;
}

} // namespace orvane
