#pragma once

#include "core/records/team_admin_records.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <memory>
#include <optional>

namespace orvane {

class CoreClient;
struct TeamProfile;

// One team the user owns or manages, with its requests to join that still wait.
struct TeamNewsGroup
{
    QString teamId;
    QString name; // never empty
    QList<TeamJoinApplication> pending; // status exactly "pending", in the server's order
    std::optional<QString> avatarUrl;   // as the server gives it

    bool operator==(const TeamNewsGroup &) const = default;
};

// The joined-teams listing is read at most this many pages deep.
inline constexpr int kTeamNewsMaxPages = 50;

// Whether the account owns the team or is one of its managers.
bool teamNewsCanManage(const TeamProfile &team, const QString &accid);

// The teams the account owns or manages with their pending requests, sorted by name (code
// unit by code unit). A team whose profile answers 404 is left out, and so is a managed team
// whose applications answer 403 or 404; any other failure fails the whole load.
QCoro::Task<QList<TeamNewsGroup>> loadManagedTeamNews(QString accid, QString token, std::shared_ptr<CoreClient> client);

// All pending requests of the groups.
int teamNewsPendingCount(const QList<TeamNewsGroup> &groups);

} // namespace orvane
