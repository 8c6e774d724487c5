/*
 * Keeps the muted peers, the muted teams and a mobile push flag for each account. A mute setter
 * checks the target, changes the set, then has publish() tell the account's clients and refresh
 * the conversation concerned. The getters create no entry, so asking about an account that has set
 * nothing leaves the map as it was.
 */
#include "imsdk_standin/service_settings.h"

#include "imsdk_standin/im_service_side.h"
#include "imsdk/nim_codes.h"
#include "imsdk/nim_conversation.h"
#include "imsdk_standin/service_accounts.h"
#include "imsdk_standin/service_connection.h"
#include "imsdk_standin/service_conversations.h"
#include "imsdk_standin/service_sessions.h"
#include "imsdk_standin/service_teams.h"

namespace orvane {

ServiceSettings::ServiceSettings(ImServiceSide &side) : side_(side) {}

// Muting is one-sided: this reads the account's own set, whatever the peer has chosen.
bool ServiceSettings::p2pMuted(const QString &account, const QString &peerId) const
{
    auto it = byAccount_.find(account);
    return it != byAccount_.end() && it->second.mutedPeers.contains(peerId);
}

bool ServiceSettings::teamMuted(const QString &account, const QString &teamId) const
{
    auto it = byAccount_.find(account);
    return it != byAccount_.end() && it->second.mutedTeams.contains(teamId);
}

// An unknown peer is refused before byAccount_ is touched, so a failure leaves no entry behind.
// Setting the value it already has still succeeds and publishes again.
NimStatus ServiceSettings::setP2pMuted(const QString &account, const QString &peerId, bool muted)
{
    if (!side_.accounts().exists(peerId))
        return NimStatus::failure(nimcode::kNotFound, QStringLiteral("account not found"));
    auto &peers = byAccount_[account].mutedPeers;
    if (muted)
        peers.insert(peerId);
    else
        peers.remove(peerId);
    // The team type is only a filler here: with team false, publish() picks the P2p conversation
    // without looking at it.
    publish(account, false, peerId, NimTeamType::Normal, muted);
    return nimOk();
}

NimStatus ServiceSettings::setTeamMuted(const QString &account, const QString &teamId, NimTeamType teamType,
                                        bool muted)
{
    // The type must match too: a Super team's id sent as Normal answers not found. This also keeps
    // publish() from building a conversation id of the wrong type.
    const auto team = side_.teams().team(teamId);
    if (!team || team->teamType != teamType)
        return NimStatus::failure(nimcode::kNotFound, QStringLiteral("team not found"));
    auto &teams = byAccount_[account].mutedTeams;
    if (muted)
        teams.insert(teamId);
    else
        teams.remove(teamId);
    // Comes after the set is changed, so whoever reads teamMuted() in response sees the new value.
    publish(account, true, teamId, teamType, muted);
    return nimOk();
}

// True for an account without an entry.
bool ServiceSettings::pushMobileOnDesktopOnline(const QString &account) const
{
    auto it = byAccount_.find(account);
    return it == byAccount_.end() || it->second.pushMobileOnDesktopOnline;
}

// Not published, unlike the mute setters: connected clients hear nothing from here.
void ServiceSettings::setPushMobileOnDesktopOnline(const QString &account, bool need)
{
    byAccount_[account].pushMobileOnDesktopOnline = need;
}

void ServiceSettings::publish(const QString &account, bool team, const QString &targetId, NimTeamType teamType,
                              bool muted)
{
    ServiceMuteEvent event{team, targetId, teamType, muted};
    // Reaches all the account's connections, including the one that asked for the change.
    for (ServiceConnection *connection : side_.sessions().connections(account))
        connection->deliverMuteChange(event);
    const NimConversationType type = !team ? NimConversationType::P2p
                                     : teamType == NimTeamType::Super ? NimConversationType::SuperTeam
                                                                      : NimConversationType::Team;
    // Runs even when no client is connected, so the conversation is refreshed either way.
    side_.conversations().refresh(account, joinNimConversationId(account, type, targetId));
}

} // namespace orvane
