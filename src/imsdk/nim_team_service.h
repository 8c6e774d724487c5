#pragma once

#include "imsdk/nim_result.h"
#include "imsdk/nim_team.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QStringList>

namespace orvane {

class NimTeamService : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    ~NimTeamService() override;

    // The teams of the given types this account is in, from the local database.
    virtual QCoro::Task<NimResult<QList<NimTeam>>> getJoinedTeamList(QList<NimTeamType> teamTypes) = 0;
    // The local copy of a team; 404 when this client never saw it.
    virtual QCoro::Task<NimResult<NimTeam>> getTeamInfo(QString teamId, NimTeamType teamType) = 0;
    virtual QCoro::Task<NimResult<NimTeam>> getCloudTeamInfo(QString teamId, NimTeamType teamType) = 0;
    // Whether the data sync of the current sign-in has brought the joined teams in. Until it
    // has, the local team table is what an earlier session left and may be out of date;
    // false while signed out and again after every new sign-in.
    virtual bool teamSyncFinished() const = 0;
    // The members among the given accounts as the service holds them now (ones not in the
    // team are left out); 403 unless this account is in the team itself.
    virtual QCoro::Task<NimResult<QList<NimTeamMember>>> getTeamMemberListByIds(QString teamId, NimTeamType teamType,
                                                                               QStringList accountIds) = 0;

    virtual QCoro::Task<NimResult<NimTeam>> applyJoinTeam(QString teamId, NimTeamType teamType,
                                                          std::optional<QString> postscript) = 0;
    virtual QCoro::Task<NimStatus> acceptJoinApplication(NimTeamJoinAction action) = 0;
    virtual QCoro::Task<NimStatus> rejectJoinApplication(NimTeamJoinAction action,
                                                         std::optional<QString> postscript) = 0;
    virtual QCoro::Task<NimStatus> updateSelfTeamMemberInfo(QString teamId, NimTeamType teamType,
                                                            NimUpdateSelfMemberInfoParams params) = 0;
    virtual QCoro::Task<NimStatus> transferTeamOwner(QString teamId, NimTeamType teamType, QString accountId,
                                                     bool leave) = 0;

Q_SIGNALS:
    void teamCreated(const orvane::NimTeam &team);
    void teamDismissed(const orvane::NimTeam &team);
    void teamJoined(const orvane::NimTeam &team);
    void teamInfoUpdated(const orvane::NimTeam &team);
    void teamLeft(const orvane::NimTeam &team, bool kicked);
    void teamMemberJoined(const QList<orvane::NimTeamMember> &members);
    void teamMemberLeft(const QList<orvane::NimTeamMember> &members);
    void teamMemberInfoUpdated(const QList<orvane::NimTeamMember> &members);
    void teamMemberKicked(const QString &operatorAccountId, const QList<orvane::NimTeamMember> &members);
};

} // namespace orvane
