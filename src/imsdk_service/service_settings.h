#pragma once

#include "imsdk/nim_result.h"
#include "imsdk/nim_team.h"

#include <QSet>
#include <QString>
#include <map>

namespace orvane {

class ImServiceSide;
class ServiceStore;

// Per-account settings kept by the service: muted peers and teams, and whether mobile
// clients still get pushes while a desktop client is online.
class ServiceSettings
{
public:
    // Loads the store's settings; null keeps them in memory only.
    ServiceSettings(ImServiceSide &side, ServiceStore *store);

    bool p2pMuted(const QString &account, const QString &peerId) const;
    bool teamMuted(const QString &account, const QString &teamId) const;
    NimStatus setP2pMuted(const QString &account, const QString &peerId, bool muted);
    NimStatus setTeamMuted(const QString &account, const QString &teamId, NimTeamType teamType, bool muted);

    bool pushMobileOnDesktopOnline(const QString &account) const;
    void setPushMobileOnDesktopOnline(const QString &account, bool need);

private:
    struct Settings
    {
        QSet<QString> mutedPeers;
        QSet<QString> mutedTeams;
        bool pushMobileOnDesktopOnline = true;
    };
    void publish(const QString &account, bool team, const QString &targetId, NimTeamType teamType, bool muted);
    void save(const QString &account, const Settings &settings);

    ImServiceSide &side_;
    ServiceStore *store_;
    std::map<QString, Settings> byAccount_;
};

} // namespace orvane
