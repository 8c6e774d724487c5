#pragma once

#include "imsdk/nim_attachment.h"
#include "imsdk/nim_message.h"
#include "imsdk/nim_result.h"
#include "imsdk/nim_team.h"
#include "imsdk_service/service_rules.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <map>
#include <optional>

namespace orvane {

class ImServiceSide;
class ServiceStore;
struct ServiceTeamEvent;

// A team's latest memory wipe: its mark, a time on the service's message clock (every message
// stored after it is newer), and who ordered it.
struct ServiceTeamWipe
{
    qint64 mark = 0;
    QString orderedBy;

    bool operator==(const ServiceTeamWipe &) const = default;
};

// The teams of the IM service with their members, roles and join applications. Every change
// is told to the online clients of the members it concerns and leaves a team notification
// message in the team's conversation.
class ServiceTeams
{
public:
    // Loads the store's teams; null keeps them in memory only.
    ServiceTeams(ImServiceSide &side, ServiceStore *store);

    std::optional<NimTeam> team(const QString &teamId) const;
    std::optional<NimTeamMember> member(const QString &teamId, const QString &account) const;
    // The newest message time the account may read in the team: unlimited for a member (also
    // of a dismissed team), the departure for one who left or was kicked, none for anyone else.
    std::optional<qint64> readableUntil(const QString &teamId, const QString &account) const;
    QList<NimTeamMember> members(const QString &teamId) const;
    QStringList memberIds(const QString &teamId) const;
    // Teams in effect that the account is in.
    QList<NimTeam> joinedTeams(const QString &account) const;
    QList<NimTeamJoinAction> applications(const QString &teamId) const;
    // The team's latest memory wipe; none before the first.
    std::optional<ServiceTeamWipe> wipeOf(const QString &teamId) const;
    // Every team's latest wipe, by team id.
    std::map<QString, ServiceTeamWipe> wipes() const;
    // Keeps the wipe as the team's latest (a team in memory only, or one that is gone, ignores it).
    void setWipe(const QString &teamId, const ServiceTeamWipe &wipe);
    // The postscript the last rejection of the applicant's application carried.
    std::optional<QString> rejectionPostscript(const QString &teamId, const QString &applicant) const;

    // Acting as the service (what the product server's administration asks of it).
    NimTeam create(NimTeam team, const QStringList &memberIds);
    // Refused (403 "群成员已达上限") when the newcomers would pass the member limit; then
    // nobody joins.
    NimStatus addMembers(const QString &teamId, const QString &operatorId, const QStringList &accounts);
    void kickMembers(const QString &teamId, const QString &operatorId, const QStringList &accounts);
    void leave(const QString &teamId, const QString &account);
    void dismiss(const QString &teamId, const QString &operatorId);
    // Takes name, avatar, intro, announcement, server extension and join mode from `info`.
    void updateInfo(const QString &teamId, const QString &operatorId, const NimTeam &info);
    void setManager(const QString &teamId, const QString &operatorId, const QString &account, bool manager);
    // An administrator's decision (a granted upgrade), not a member's change: members' clients
    // learn it, and no notification message is left in the conversation.
    void setMemberLimit(const QString &teamId, int memberLimit);

    // Requests of signed-in clients (the host's routes make them too). Each asks the rules
    // (ServiceRules) for an actor that is not a system account, and texts must fit the text
    // table (414 with the user text otherwise). Every join, by whichever road, holds the
    // member limit: an accepted application that would pass it stays waiting.
    NimResult<NimTeam> apply(const QString &account, const QString &teamId, NimTeamType teamType,
                             const std::optional<QString> &postscript);
    NimStatus decide(const QString &account, const NimTeamJoinAction &action, bool accept,
                     const std::optional<QString> &postscript = std::nullopt);
    NimStatus updateSelf(const QString &account, const QString &teamId, NimTeamType teamType,
                         const NimUpdateSelfMemberInfoParams &params);
    NimStatus transferOwner(const QString &account, const QString &teamId, NimTeamType teamType,
                            const QString &newOwner, bool leave);
    NimResult<NimTeam> cloudInfo(const QString &teamId, NimTeamType teamType) const;

private:
    struct Record
    {
        NimTeam team;
        std::map<QString, NimTeamMember> members;
        QList<NimTeamJoinAction> applications;
        std::map<QString, std::optional<QString>> rejectionPostscripts; // by applicant
        std::map<QString, qint64> departures; // former member -> time of the leave or kick notice
        std::optional<ServiceTeamWipe> wipe;  // the latest memory wipe
    };
    Record *find(const QString &teamId);
    const Record *find(const QString &teamId) const;
    NimTeam snapshot(const Record &record) const;
    void addMember(Record &record, const QString &account, NimTeamMemberRole role);
    void publish(const QString &account, const ServiceTeamEvent &event);
    void publishToMembers(const QString &teamId, const ServiceTeamEvent &event, const QStringList &except = {});
    NimMessage notify(const QString &teamId, const QString &operatorId, NimNotificationType type,
                      const QStringList &targets, const QStringList &extraRecipients = {});
    NimStatus join(Record &record, const QString &operatorId, const QStringList &accounts, NimNotificationType notice);
    // The rules' word on a change by `actor`; fine for a system account.
    NimStatus ruled(const QString &actor, const QString &teamId, ServiceTeamChange change) const;
    void remove(Record &record, const QString &operatorId, const QStringList &accounts, bool kicked);
    void load();
    // Every change of a team writes its whole record: members, applications and all.
    void save(const Record &record);

    ImServiceSide &side_;
    ServiceStore *store_;
    std::map<QString, Record> teams_;
};

} // namespace orvane
