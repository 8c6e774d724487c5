/*
 * Turns upgrade requests and team levels into what the console displays. The functions keep no
 * state: teamQuotaOf() picks the request whose status quotaStatusText() words, and the level
 * helpers order and label the choices.
 */
#include "teams/console/team_quota_status.h"

#include <algorithm>

namespace orvane {

std::optional<TeamQuotaRequest> teamQuotaOf(const QList<TeamQuotaRequest> &requests, const QString &teamId)
{
    const QString wanted = teamId.trimmed();
    std::optional<TeamQuotaRequest> latest;
    // With >= a later entry wins a tie: for ids 4, 7, 7 the third is returned. Team ids are
    // compared trimmed on both sides.
    for (const TeamQuotaRequest &request : requests)
        if (request.teamId.trimmed() == wanted && (!latest || request.id >= latest->id))
            latest = request;
    return latest;
}

QString quotaStatusText(const std::optional<TeamQuotaRequest> &request)
{
    if (!request)
        return QString();
    if (request->status == QLatin1String("pending"))
        return QStringLiteral("付费升级申请审核中");
    if (request->status == QLatin1String("approved"))
        return QStringLiteral("付费升级申请已通过");
    if (request->status == QLatin1String("rejected")) {
        // A note of blanks counts as none, so the text does not end in a bare colon.
        const QString note = request->decisionNote.trimmed();
        return note.isEmpty() ? QStringLiteral("付费升级申请已驳回") : QStringLiteral("付费升级申请已驳回：") + note;
    }
    return QString();
}

QList<TeamLevel> sortedTeamLevels(QList<TeamLevel> levels)
{
    std::stable_sort(levels.begin(), levels.end(), [](const TeamLevel &a, const TeamLevel &b) {
        // The id settles equal ranks: (rank 1, id 9), (rank 2, id 2), (rank 1, id 5) become ids 5,
        // 9, 2.
        return a.rank != b.rank ? a.rank < b.rank : a.id < b.id;
    });
    return levels;
}

QString teamLevelLimitText(const TeamLevel &level, std::optional<qint64> currentLevelId)
{
    const bool current = currentLevelId && *currentLevelId == level.id;
    return QString::number(level.memberLimit) + (current ? QStringLiteral(" 人 · 当前") : QStringLiteral(" 人"));
}

} // namespace orvane
