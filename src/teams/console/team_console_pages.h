#pragma once

#include "teams/console/team_console_seams.h"
#include "teams/profile/team_profile_inputs.h"

namespace orvane {

// The console's seams with this library's pages in every one the host left empty: the members
// page, the join requests (deciding on the IM side first when there is one), the manager
// picker, the speaking windows, and the system's file dialog for pictures.
TeamConsoleSeams withTeamConsolePages(TeamConsoleSeams seams, const TeamProfileInputs &inputs);

} // namespace orvane
