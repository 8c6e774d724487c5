/*
 * Reads and changes an account's notification settings, which are kept on the service with no
 * local copy written here. Each coroutine awaits client_.enter() with the Connected gate, so
 * without a connection the call is refused before any setting is touched. The account is the one
 * signed in on the client, so a caller cannot name another account's settings.
 */
#include "imsdk_standin/standin_settings_service.h"

#include "imsdk_standin/im_service_side.h"
#include "imsdk_standin/service_settings.h"
#include "imsdk_standin/standin_client.h"

namespace orvane {

StandInSettingsService::StandInSettingsService(StandInClient &client) : client_(client) {}

QCoro::Task<NimStatus> StandInSettingsService::setP2pMessageMuteMode(QString accountId, NimMessageMuteMode mode)
{
    const StandInCall call = co_await client_.enter(NimOp::SetP2pMessageMuteMode, StandInGate::Connected);
    if (!call.proceed())
        co_return call.refuse<std::monostate>();
    if (accountId.isEmpty())
        co_return NimStatus::failure(nimcode::kParameterInvalid, QStringLiteral("account id is empty"));
    // The mode is reduced to a yes or no: only On mutes, and any other value unmutes. The
    // service's status is handed back as it is.
    co_return call.finish(
        client_.service().settings().setP2pMuted(client_.account(), accountId, mode == NimMessageMuteMode::On));
}

QCoro::Task<NimStatus> StandInSettingsService::setTeamMessageMuteMode(QString teamId, NimTeamType teamType,
                                                                      NimMessageMuteMode mode)
{
    const StandInCall call = co_await client_.enter(NimOp::SetTeamMessageMuteMode, StandInGate::Connected);
    if (!call.proceed())
        co_return call.refuse<std::monostate>();
    // Only an empty id is caught here; whether the team and its type fit together is left to the
    // service's answer.
    if (teamId.isEmpty())
        co_return NimStatus::failure(nimcode::kParameterInvalid, QStringLiteral("team id is empty"));
    co_return call.finish(client_.service().settings().setTeamMuted(client_.account(), teamId, teamType,
                                                                    mode == NimMessageMuteMode::On));
}

QCoro::Task<NimResult<bool>> StandInSettingsService::getPushMobileOnDesktopOnline()
{
    const StandInCall call = co_await client_.enter(NimOp::GetPushMobileOnDesktopOnline, StandInGate::Connected);
    if (!call.proceed())
        co_return call.refuse<bool>();
    // The setting is read from the service on every call, so a change made through another client
    // of the account is seen at once.
    co_return call.finish(
        NimResult<bool>::success(client_.service().settings().pushMobileOnDesktopOnline(client_.account())));
}

QCoro::Task<NimStatus> StandInSettingsService::setPushMobileOnDesktopOnline(bool need)
{
    const StandInCall call = co_await client_.enter(NimOp::SetPushMobileOnDesktopOnline, StandInGate::Connected);
    if (!call.proceed())
        co_return call.refuse<std::monostate>();
    // This setter returns no status to check, so once past the gate the call succeeds.
    client_.service().settings().setPushMobileOnDesktopOnline(client_.account(), need);
    co_return call.finish(nimOk());
}

} // namespace orvane
