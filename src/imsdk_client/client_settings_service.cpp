/*
 * Reads and changes mute and push settings on the service, without keeping a copy of them here.
 * Each method passes the Connected gate, checks its ids if it has any, sends one request and
 * returns the decoded answer through call.finish(), failures from the service included.
 */
#include "imsdk_client/client_settings_service.h"

#include "imsdk_client/client_answer.h"
#include "imsdk_client/client_core.h"

namespace orvane {

ClientSettingsService::ClientSettingsService(ClientCore &client) : client_(client) {}

QCoro::Task<NimStatus> ClientSettingsService::setP2pMessageMuteMode(QString accountId, NimMessageMuteMode mode)
{
    const ClientCall call = co_await client_.enter(NimOp::SetP2pMessageMuteMode, ClientGate::Connected);
    if (!call.proceed())
        co_return call.refuse<std::monostate>();
    // The gate comes first, so an empty id is reported only when the call could otherwise have
    // gone ahead.
    if (accountId.isEmpty())
        co_return NimStatus::failure(nimcode::kParameterInvalid, QStringLiteral("account id is empty"));
    // The mode is reduced to a flag: On is sent as true and any other value as false.
    Json req{{"accountId", accountId.toStdString()}, {"muted", mode == NimMessageMuteMode::On}};
    co_return call.finish(nimStatusOf(co_await client_.request(
        QStringLiteral("settings.p2pMute"),
        std::move(req))));
}

QCoro::Task<NimStatus> ClientSettingsService::setTeamMessageMuteMode(QString teamId, NimTeamType teamType,
                                                                      NimMessageMuteMode mode)
{
    const ClientCall call = co_await client_.enter(NimOp::SetTeamMessageMuteMode, ClientGate::Connected);
    if (!call.proceed())
        co_return call.refuse<std::monostate>();
    if (teamId.isEmpty())
        co_return NimStatus::failure(nimcode::kParameterInvalid, QStringLiteral("team id is empty"));
    // The team type travels as the enum's number, so renumbering NimTeamType would change what the
    // service receives.
    Json req{{"teamId", teamId.toStdString()}, {"teamType", int(teamType)}, {"muted", mode == NimMessageMuteMode::On}};
    co_return call.finish(nimStatusOf(co_await client_.request(QStringLiteral("settings.teamMute"),
                                                               std::move(req))));
}

QCoro::Task<NimResult<bool>> ClientSettingsService::getPushMobileOnDesktopOnline()
{
    const ClientCall call = co_await client_.enter(NimOp::GetPushMobileOnDesktopOnline, ClientGate::Connected);
    if (!call.proceed())
        co_return call.refuse<bool>();
    // Asks the service on each call, so the value is as fresh as the answer and cannot be read
    // offline.
    co_return call.finish(nimAnswerOf<bool>(co_await client_.request(QStringLiteral("settings.pushMobile"))));
}

QCoro::Task<NimStatus> ClientSettingsService::setPushMobileOnDesktopOnline(bool need)
{
    const ClientCall call = co_await client_.enter(NimOp::SetPushMobileOnDesktopOnline, ClientGate::Connected);
    if (!call.proceed())
        co_return call.refuse<std::monostate>();
    Json req{{"need", need}};
    co_return call.finish(
        nimStatusOf(co_await client_.request(QStringLiteral("settings.setPushMobile"), std::move(req))));
}

} // namespace orvane

#include "moc_client_settings_service.cpp"
