/*
 * Holds each account's mute lists and mobile push choice in memory, with a copy in the store when
 * there is one. The constructor loads all records, the getters answer from the map and fall back
 * to defaults for an account without an entry, and the setters change the map and then save the
 * account's whole record. A mute change is then sent to the account's connections, and the
 * matching conversation is refreshed.
 */
#include "imsdk_service/service_settings.h"

#include "imsdk_service/im_service_side.h"
#include "imsdk/nim_codes.h"
#include "imsdk/nim_conversation.h"
#include "imsdk_service/service_accounts.h"
#include "imsdk_wire/service_connection.h"
#include "imsdk_service/service_conversations.h"
#include "imsdk_service/service_sessions.h"
#include "imsdk_service/service_store.h"
#include "imsdk_service/service_teams.h"
#include "imsdk_wire/wire_codec.h"

#include <QStringList>

namespace orvane {

namespace {
// A QSet has no fixed iteration order; sorting makes equal sets give the same stored text.
QStringList serviceSettingsSorted(const QSet<QString> &ids)
{
    QStringList out(ids.begin(), ids.end());
    out.sort();
    return out;
}
} // namespace

ServiceSettings::ServiceSettings(ImServiceSide &side, ServiceStore *store) : side_(side), store_(store)
{
    if (!store_)
        return;
    for (const ServiceStore::Record &record : store_->load(StoreKind::Settings)) {
        QStringList peers;
        QStringList teams;
        Settings settings;
        // All three members are required. refuse() throws, so one unreadable record stops the
        // construction instead of quietly turning into defaults.
        if (!wireMember(record.body, "mutedPeers", peers) || !wireMember(record.body, "mutedTeams", teams)
            || !wireMember(record.body, "pushMobileOnDesktopOnline", settings.pushMobileOnDesktopOnline))
            store_->refuse(StoreKind::Settings, record.id);
        settings.mutedPeers = QSet<QString>(peers.begin(), peers.end());
        settings.mutedTeams = QSet<QString>(teams.begin(), teams.end());
        byAccount_[record.id] = std::move(settings);
    }
}

// Replaces the full record, so it must be given the account's complete settings and not only the
// changed part.
void ServiceSettings::save(const QString &account, const Settings &settings)
{
    if (!store_)
        return;
    Json body = Json::object();
    body["mutedPeers"] = toWire(serviceSettingsSorted(settings.mutedPeers));
    body["mutedTeams"] = toWire(serviceSettingsSorted(settings.mutedTeams));
    body["pushMobileOnDesktopOnline"] = settings.pushMobileOnDesktopOnline;
    store_->put(StoreKind::Settings, account, body);
}

bool ServiceSettings::p2pMuted(const QString &account, const QString &peerId) const
{
    // Uses find() so that asking creates no entry; an account without one has muted nobody.
    auto it = byAccount_.find(account);
    return it != byAccount_.end() && it->second.mutedPeers.contains(peerId);
}

bool ServiceSettings::teamMuted(const QString &account, const QString &teamId) const
{
    auto it = byAccount_.find(account);
    return it != byAccount_.end() && it->second.mutedTeams.contains(teamId);
}

NimStatus ServiceSettings::setP2pMuted(const QString &account, const QString &peerId, bool muted)
{
    // Checked before byAccount_[account], which would create an entry even for a refused request.
    // Unmuting an unknown account fails too.
    if (!side_.accounts().exists(peerId))
        return NimStatus::failure(nimcode::kNotFound, QStringLiteral("account not found"));
    Settings &settings = byAccount_[account];
    if (muted)
        settings.mutedPeers.insert(peerId);
    else
        settings.mutedPeers.remove(peerId);
    // A store failure throws here, before any connection hears of the change.
    save(account, settings);
    // Normal only fills the event's field: with team false, publish() takes the P2p type whatever
    // the team type says.
    publish(account, false, peerId, NimTeamType::Normal, muted);
    return nimOk();
}

NimStatus ServiceSettings::setTeamMuted(const QString &account, const QString &teamId, NimTeamType teamType,
                                        bool muted)
{
    // team() also answers for dismissed teams, so their mute can still be changed; a wrong type
    // counts as not found.
    const auto team = side_.teams().team(teamId);
    if (!team || team->teamType != teamType)
        return NimStatus::failure(nimcode::kNotFound, QStringLiteral("team not found"));
    Settings &settings = byAccount_[account];
    if (muted)
        settings.mutedTeams.insert(teamId);
    else
        settings.mutedTeams.remove(teamId);
    save(account, settings);
    publish(account, true, teamId, teamType, muted);
    return nimOk();
}

bool ServiceSettings::pushMobileOnDesktopOnline(const QString &account) const
{
    auto it = byAccount_.find(account);
    // No entry means true, the same default as in Settings.
    return it == byAccount_.end() || it->second.pushMobileOnDesktopOnline;
}

void ServiceSettings::setPushMobileOnDesktopOnline(const QString &account, bool need)
{
    Settings &settings = byAccount_[account];
    settings.pushMobileOnDesktopOnline = need;
    save(account, settings);
}

void ServiceSettings::publish(const QString &account, bool team, const QString &targetId, NimTeamType teamType,
                              bool muted)
{
    ServiceMuteEvent event{team, targetId, teamType, muted};
    // No client is left out, so the one that asked for the change receives the event as well.
    for (ServiceConnection *connection : side_.sessions().connections(account))
        connection->deliverMuteChange(event);
    const NimConversationType type = !team ? NimConversationType::P2p
                                     : teamType == NimTeamType::Super ? NimConversationType::SuperTeam
                                                                      : NimConversationType::Team;
    side_.conversations().refresh(account, joinNimConversationId(account, type, targetId));
}

} // namespace orvane
