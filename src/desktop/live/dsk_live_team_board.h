#pragma once

#include "desktop/shell/dsk_boards.h"

namespace orvane {

struct DskLiveBoardSources;

// The team board of the opened conversation. The person operations come with the board
// passed in, shared with the contact board.
DskTeamBoard dskLiveTeamBoard(const DskLiveBoardSources &sources, DskTeamBoard personOps);

} // namespace orvane
