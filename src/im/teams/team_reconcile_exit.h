#pragma once

#include "core/transport/errors.h"
#include "im/teams/team_exit_records.h"
#include "imsdk/nim_attachment.h"
#include "imsdk/nim_team.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace orvane {

class NimSdk;

// One piece of evidence about how a team ended.
struct ReconcileExitClue
{
    std::optional<int> type; // the team operation code of a notification
    QStringList targetIds;
    std::optional<bool> teamEffective; // false: the service's team record is no longer in effect

    bool operator==(const ReconcileExitClue &) const = default;
};

struct ReconcileExitResolution
{
    TeamExitKind kind = TeamExitKind::Ended; // kicked, left, dissolved or ended
    bool cloudBlocked = false;               // the service refused a query with 416

    bool operator==(const ReconcileExitResolution &) const = default;
};

// A 416 refusal met by one of the lookups.
class ReconcileCloudBlocked : public Failure
{
public:
    ReconcileCloudBlocked() : Failure(QStringLiteral("reconcile cloud blocked code=416")) {}
};

TeamExitKind classifyReconcileExit(const ReconcileExitClue &clue, const QString &selfAccountId);
// The first clue that decides; else dissolved when the team is known not to be in effect,
// else ended.
TeamExitKind firstConclusiveReconcileKind(const QList<ReconcileExitClue> &clues, const QString &selfAccountId,
                                          std::optional<bool> teamEffective = std::nullopt);

// False when the service's team record (local, then the cloud's when allowed) says the team
// is not in effect; none when that could not be shown. Throws ReconcileCloudBlocked on 416.
QCoro::Task<std::optional<bool>> probeReconcileTeamEffective(NimSdk *sdk, QString teamId, NimTeamType teamType,
                                                             bool allowCloud);

// How the conversation of a team that is no longer joined ended: from the last message's
// notification, then the newest 30 local messages, then the team's own record. Never fails.
QCoro::Task<ReconcileExitResolution> resolveReconcileExit(NimSdk *sdk, bool allowCloud,
                                                          std::optional<NimAttachment> lastAttachment,
                                                          QString conversationId, QString selfAccountId,
                                                          QString teamId, NimTeamType teamType);

} // namespace orvane
