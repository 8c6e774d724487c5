#pragma once

#include "teams/profile/team_profile_inputs.h"

#include <QCoro/QCoroTask>

class QWidget;

namespace orvane {

// Pushes the management console of the team over `from` (the card's inputs, in console mode)
// and answers true when the user left the team from it. What a host hands the card as its
// `openConsole`.
QCoro::Task<bool> openTeamConsole(QWidget *from, TeamProfileInputs inputs);

} // namespace orvane
