#include "im/teams/team_exit_hub.h"

namespace orvane {

TeamExitHub &TeamExitHub::instance()
{
    static TeamExitHub *hub = new TeamExitHub(); // lives as long as the process
    return *hub;
}

} // namespace orvane

#include "moc_team_exit_hub.cpp"
