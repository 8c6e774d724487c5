#pragma once

#include "core/records/team_directory_faces.h"
#include "core/records/team_profile.h"
#include "friends/card_share_flow.h"
#include "friends/friend_screens.h"
#include "teams/qr_save_slot.h"

#include <QList>
#include <QString>
#include <optional>

namespace orvane {

// What the team QR page shows and hands on, fixed for its life.
struct TeamQrInputs
{
    // Client, session and theme, the push for the card sharing's pickers and the faces.
    FriendScreens screens;
    QString teamId;
    QString name; // the team's name; "群聊" shows when it is blank
    std::optional<QString> avatarImage; // absolute, at the high-resolution size
    QList<TeamAvatarFace> faces;
    std::optional<QString> rawAvatar; // as the server gave it, put into the shared card
    bool canShareCard = false;
    // The card sharing's "群" choice; none: the team picker pushed as `screens` say.
    CardSharePickTeam pickTeam;
    // None: saveQrPng.
    QrAlbumSave save;
};

// Owners and managers always may share the team card; ordinary members while the share mode
// is 1.
bool teamQrCanShareCard(const TeamProfile &team, const QString &accid);
// The page's inputs for a loaded team as the signed-in user of `screens` sees it.
TeamQrInputs teamQrInputsFor(const TeamProfile &team, FriendScreens screens);

} // namespace orvane
