/*
 * Gathers what the team QR page needs from a loaded profile, turning picture paths into absolute
 * addresses through the client.
 */
#include "teams/team_qr_inputs.h"

#include "teams/profile/team_profile_rules.h"

#include "core/api/core_client.h"
#include "media/pictures/avatar_tiers.h"

namespace orvane {

bool teamQrCanShareCard(const TeamProfile &team, const QString &accid)
{
    return teamCanShareCard(&team, accid);
}

TeamQrInputs teamQrInputsFor(const TeamProfile &team, FriendScreens screens)
{
    TeamQrInputs inputs;
    inputs.teamId = team.teamId;
    inputs.name = team.name.trimmed();
    inputs.rawAvatar = team.avatarUrl;
    // Without a client no address can be made absolute, so the avatar image and faces stay empty;
    // the raw avatar is kept either way.
    if (screens.client) {
        const std::shared_ptr<CoreClient> client = screens.client;
        if (const std::optional<QString> hd = avatarUrlFor(team.avatarUrl, AvatarSize::Hd); hd && !hd->trimmed().isEmpty())
            inputs.avatarImage = client->absoluteUrl(*hd);
        const AddressResolver absolute = [client](const QString &path) { return client->absoluteUrl(path); };
        inputs.faces = teamAvatarFaces(absolute, inputs.name.isEmpty() ? QStringLiteral("群") : inputs.name,
                                       team.members);
    }
    // The account id has to be read before screens is moved into the inputs on the next line.
    inputs.canShareCard = teamQrCanShareCard(team, screens.session.accid);
    inputs.screens = std::move(screens);
    return inputs;
}

} // namespace orvane
