/*
 * Implements the NimTeamService interface on top of ClientCore, which supplies the gate for each
 * call, the link to the service and the local database. The class holds no team data of its own,
 * so its answers come from the client or the service.
 */
#pragma once

#include "imsdk/nim_team_service.h"

namespace orvane {

class ClientCore;

class ClientTeamService : public NimTeamService
{
    Q_OBJECT
public:
    explicit ClientTeamService(ClientCore &client);

    // Parameters are taken by value here and below: a coroutine's frame then owns them while it
    // waits, even after the caller's own variables are gone.
    QCoro::Task<NimResult<QList<NimTeam>>> getJoinedTeamList(QList<NimTeamType> teamTypes) override;
    QCoro::Task<NimResult<NimTeam>> getTeamInfo(QString teamId, NimTeamType teamType) override;
    QCoro::Task<NimResult<NimTeam>> getCloudTeamInfo(QString teamId, NimTeamType teamType) override;
    bool teamSyncFinished() const override;
    QCoro::Task<NimResult<QList<NimTeamMember>>> getTeamMemberListByIds(QString teamId, NimTeamType teamType,
                                                                       QStringList accountIds) override;
    QCoro::Task<NimResult<NimTeam>> applyJoinTeam(QString teamId, NimTeamType teamType,
                                                  std::optional<QString> postscript) override;
    QCoro::Task<NimStatus> acceptJoinApplication(NimTeamJoinAction action) override;
    QCoro::Task<NimStatus> rejectJoinApplication(NimTeamJoinAction action, std::optional<QString> postscript) override;
    QCoro::Task<NimStatus> updateSelfTeamMemberInfo(QString teamId, NimTeamType teamType,
                                                    NimUpdateSelfMemberInfoParams params) override;
    QCoro::Task<NimStatus> transferTeamOwner(QString teamId, NimTeamType teamType, QString accountId,
                                             bool leave) override;

private:
    // Not owned; it must outlive this service and any call still running.
    ClientCore &client_;
};

} // namespace orvane
