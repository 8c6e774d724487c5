#pragma once

#include "core/base/json.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace orvane {

// Join applications, results of team administration, team levels and quota requests. Text
// and number keys are strict (JsonParseError), also those read only to check them.

struct TeamJoinApplication
{
    qint64 id = 0;
    QString applicantAccid;
    QString status; // "accepted", "rejected"; anything else is waiting
    QString message; // the applicant's note

    bool operator==(const TeamJoinApplication &) const = default;
};

TeamJoinApplication parseTeamJoinApplication(const Json &map);
QList<TeamJoinApplication> parseTeamJoinApplications(const Json &map);

// Counts never fail; "failed_accids" keeps the trimmed non-empty texts.
struct TeamClearMessagesResult
{
    int cleared = 0;
    int failed = 0;
    QStringList failedAccids;

    static TeamClearMessagesResult fromJson(const Json &map);
    bool operator==(const TeamClearMessagesResult &) const = default;
};

struct TeamMembersAddResult
{
    QStringList added;
    QStringList skipped;

    bool operator==(const TeamMembersAddResult &) const = default;
};

TeamMembersAddResult parseTeamMembersAdd(const Json &map);
// The text forms (untrimmed) of the non-null elements of an array that are not empty; any
// other value gives an empty list.
QStringList parseStringList(const Json &value);

// The replies of an owner's send and of a memory wipe: the server echoes ids that nothing uses.
struct OwnerSendResult
{
    static OwnerSendResult fromJson(const Json &map);
    bool operator==(const OwnerSendResult &) const = default;
};

struct MemoryWipeTask
{
    static MemoryWipeTask fromJson(const Json &map);
    bool operator==(const MemoryWipeTask &) const = default;
};

struct TeamLevel
{
    qint64 id = 0;
    QString name;
    int rank = 0;
    int memberLimit = 0;
    std::optional<QString> badgeUrl;

    bool operator==(const TeamLevel &) const = default;
};

TeamLevel parseTeamLevel(const Json &map);
QList<TeamLevel> parseTeamLevels(const Json &map);

// A request to raise a team's member quota, reviewed by the operators.
struct TeamQuotaRequest
{
    qint64 id = 0;
    QString teamId;
    QString status; // "pending", "approved", "rejected"
    QString decisionNote; // the reviewer's reason, shown with a rejection

    bool operator==(const TeamQuotaRequest &) const = default;
};

TeamQuotaRequest parseTeamQuotaRequest(const Json &map);
QList<TeamQuotaRequest> parseTeamQuotaRequests(const Json &map);

} // namespace orvane
