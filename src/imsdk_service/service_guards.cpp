/*
 * Decides whether a message counts as a team-clear notice and whether an account has the standing
 * to send contents that wipe a team's history. The message check looks at content only; the two
 * account checks ask the side's accounts and teams afresh on each call, so a change of role takes
 * effect at once.
 */
#include "imsdk_service/service_guards.h"

#include "core/base/json_in.h"
#include "imsdk_service/im_service_side.h"
#include "imsdk_service/service_accounts.h"
#include "imsdk_service/service_teams.h"

namespace orvane {

namespace {
bool serviceGuardsMarksClear(const std::optional<QString> &extension)
{
    // A missing, blank, unparsable or non-object extension is simply no sign.
    if (!extension || extension->trimmed().isEmpty())
        return false;
    const std::optional<Json> parsed = parseJsonIn(extension->trimmed());
    if (!parsed || !parsed->is_object())
        return false;
    const auto mark = parsed->find("team_clear");
    // Any number equal to 1 counts, 1.0 too: a client may read numbers either way, and the
    // guard must cover every reading.
    return mark != parsed->end() && mark->is_number() && *mark == 1;
}
} // namespace

bool isTeamClearNotice(const NimMessage &message)
{
    // Each sign adds 0 or 1: a tip with the exact text reaches 2 without an extension, while a tip
    // alone stays at 1.
    const int held = int(serviceGuardsMarksClear(message.serverExtension))
                     + int(message.text && message.text->trimmed() == QStringLiteral("群主清空了本群聊天记录"))
                     + int(message.messageType == NimMessageType::Tip);
    return held >= 2;
}

bool speaksForTeam(ImServiceSide &side, const QString &account, const QString &teamId)
{
    if (side.accounts().isSystem(account))
        return true;
    const auto team = side.teams().team(teamId);
    return team && team->isValidTeam && team->ownerAccountId == account;
}

bool mayWipeTeamMemory(ImServiceSide &side, const QString &account, const QString &teamId)
{
    if (speaksForTeam(side, account, teamId))
        return true;
    const auto team = side.teams().team(teamId);
    const auto member = side.teams().member(teamId, account);
    return team && team->isValidTeam && member && member->memberRole == NimTeamMemberRole::Manager;
}

} // namespace orvane
