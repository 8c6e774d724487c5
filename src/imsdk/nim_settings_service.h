/*
 * Declares the interface for muting a person or team and for choosing mobile push behaviour, with
 * calls answered asynchronously and mute changes announced by signals.
 */
#pragma once

#include "imsdk/nim_result.h"
#include "imsdk/nim_team.h"

#include <QCoro/QCoroTask>
#include <QObject>

namespace orvane {

enum class NimMessageMuteMode { Off = 0, On = 1 };

class NimSettingsService : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    ~NimSettingsService() override;

    // Arguments come by value so that an implementing coroutine owns them across suspension.
    virtual QCoro::Task<NimStatus> setP2pMessageMuteMode(QString accountId, NimMessageMuteMode mode) = 0;
    virtual QCoro::Task<NimStatus> setTeamMessageMuteMode(QString teamId, NimTeamType teamType,
                                                          NimMessageMuteMode mode) = 0;
    // Whether the account's mobile clients still get pushes while a desktop client is online.
    virtual QCoro::Task<NimResult<bool>> getPushMobileOnDesktopOnline() = 0;
    virtual QCoro::Task<NimStatus> setPushMobileOnDesktopOnline(bool need) = 0;

Q_SIGNALS:
    // Enum types are written with their namespace because moc records parameter types as spelled.
    void p2pMessageMuteModeChanged(const QString &accountId, orvane::NimMessageMuteMode mode);
    void teamMessageMuteModeChanged(const QString &teamId, orvane::NimTeamType teamType,
                                    orvane::NimMessageMuteMode mode);
};

} // namespace orvane
