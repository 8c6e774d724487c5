/*
 * Declares the settings calls of one client: muting for single chats and teams, and the mobile
 * push choice while a desktop is online.
 */
#pragma once

#include "imsdk/nim_settings_service.h"

namespace orvane {

class StandInClient;

class StandInSettingsService : public NimSettingsService
{
    Q_OBJECT
public:
    explicit StandInSettingsService(StandInClient &client);

    QCoro::Task<NimStatus> setP2pMessageMuteMode(QString accountId, NimMessageMuteMode mode) override;
    QCoro::Task<NimStatus> setTeamMessageMuteMode(QString teamId, NimTeamType teamType,
                                                  NimMessageMuteMode mode) override;
    QCoro::Task<NimResult<bool>> getPushMobileOnDesktopOnline() override;
    QCoro::Task<NimStatus> setPushMobileOnDesktopOnline(bool need) override;

private:
    // Held by reference and not owned, so the client must outlive the service.
    StandInClient &client_;
};

} // namespace orvane
