#include "teams/team_qr_inputs.h"

#include "core/api/core_client.h"
#include "core/base/json_in.h"
#include "core/base/json_read.h"
#include "media/avatar_tiers.h"

namespace orvane {

int teamShareModeOf(const TeamProfile &team)
{
    const QString extension = team.serverExtension.trimmed();
    if (extension.isEmpty())
        return 1;
    const std::optional<Json> decoded = parseJsonIn(extension);
    if (!decoded || !decoded->is_object())
        return 1;
    const Json *mode = jsonMember(*decoded, "share_mode");
    if (mode && mode->is_number_integer() && mode->get<qint64>() == 0)
        return 0;
    return 1;
}

bool teamQrCanShareCard(const TeamProfile &team, const QString &accid)
{
    for (const TeamMemberInfo &member : team.members) {
        if (member.accid == accid) {
            if (member.role == QLatin1String("owner") || member.role == QLatin1String("manager"))
                return true;
            break;
        }
    }
    return teamShareModeOf(team) == 1;
}

TeamQrInputs teamQrInputsFor(const TeamProfile &team, FriendScreens screens)
{
    TeamQrInputs inputs;
    inputs.teamId = team.teamId;
    inputs.name = team.name.trimmed();
    inputs.rawAvatar = team.avatarUrl;
    if (screens.client) {
        const std::shared_ptr<CoreClient> client = screens.client;
        if (const std::optional<QString> hd = avatarUrlFor(team.avatarUrl, AvatarSize::Hd); hd && !hd->trimmed().isEmpty())
            inputs.avatarImage = client->absoluteUrl(*hd);
        const AddressResolver absolute = [client](const QString &path) { return client->absoluteUrl(path); };
        inputs.faces = teamAvatarFaces(absolute, inputs.name.isEmpty() ? QStringLiteral("群") : inputs.name,
                                       team.members);
    }
    inputs.canShareCard = teamQrCanShareCard(team, screens.session.accid);
    inputs.screens = std::move(screens);
    return inputs;
}

} // namespace orvane
