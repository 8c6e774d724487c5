/*
 * Maps each notification type to its numeric operation code through one switch, with no state.
 */
#include "imsdk/nim_attachment.h"

namespace orvane {

std::optional<int> nimTeamOperationCode(NimNotificationType type)
{
    switch (type) {
    case NimNotificationType::TeamInvite: return 0;
    case NimNotificationType::TeamKick: return 1;
    case NimNotificationType::TeamLeave: return 2;
    case NimNotificationType::TeamUpdateInfo: return 3;
    case NimNotificationType::TeamDismiss: return 4;
    case NimNotificationType::TeamApplyPassed: return 5;
    case NimNotificationType::TeamOwnerTransfer: return 6;
    case NimNotificationType::TeamAddManager: return 7;
    case NimNotificationType::TeamRemoveManager: return 8;
    case NimNotificationType::TeamInviteAccepted: return 9;
    case NimNotificationType::TeamMuteMember: return 10;
    // Super-team codes are listed one by one because they are no fixed offset from the team ones:
    // an invite goes from 0 to 401, but an owner transfer from 6 to 406.
    case NimNotificationType::SuperTeamInvite: return 401;
    case NimNotificationType::SuperTeamKick: return 402;
    case NimNotificationType::SuperTeamLeave: return 403;
    case NimNotificationType::SuperTeamUpdateInfo: return 404;
    case NimNotificationType::SuperTeamDismiss: return 405;
    case NimNotificationType::SuperTeamOwnerTransfer: return 406;
    case NimNotificationType::SuperTeamAddManager: return 407;
    case NimNotificationType::SuperTeamRemoveManager: return 408;
    case NimNotificationType::SuperTeamMuteMember: return 409;
    case NimNotificationType::SuperTeamApplyPassed: return 410;
    case NimNotificationType::SuperTeamInviteAccepted: return 411;
    // None rather than 0, since 0 is already the code of TeamInvite.
    case NimNotificationType::Other: return std::nullopt;
    }
    // Reached only by a value outside the enumerators, such as a cast integer.
    return std::nullopt;
}

} // namespace orvane
