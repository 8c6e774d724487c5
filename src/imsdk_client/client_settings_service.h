/*
 * Declares the settings service of one client, whose calls are coroutines that forward to the IM
 * service through a shared ClientCore.
 */
#pragma once

#include "imsdk/nim_settings_service.h"

namespace orvane {

class ClientCore;

class ClientSettingsService : public NimSettingsService
{
    Q_OBJECT
public:
    explicit ClientSettingsService(ClientCore &client);

    QCoro::Task<NimStatus> setP2pMessageMuteMode(QString accountId, NimMessageMuteMode mode) override;
    QCoro::Task<NimStatus> setTeamMessageMuteMode(QString teamId, NimTeamType teamType,
                                                  NimMessageMuteMode mode) override;
    QCoro::Task<NimResult<bool>> getPushMobileOnDesktopOnline() override;
    QCoro::Task<NimStatus> setPushMobileOnDesktopOnline(bool need) override;

private:
    // Not owned; the core must outlive this object, which keeps no settings itself.
    ClientCore &client_;
};

} // namespace orvane
