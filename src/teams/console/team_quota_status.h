#pragma once

#include "core/records/team_admin_records.h"

#include <QList>
#include <QString>
#include <optional>

namespace orvane {

inline const QString kUpgradeSubmittedText = QStringLiteral("已提交付费升级申请");
inline const QString kUpgradeNoChoiceText = QStringLiteral("请选择目标等级");

// The team's latest upgrade request among the user's: the greatest id, at equal ids the
// later one listed.
std::optional<TeamQuotaRequest> teamQuotaOf(const QList<TeamQuotaRequest> &requests, const QString &teamId);
// The status line of that request; empty for none or an unknown status.
QString quotaStatusText(const std::optional<TeamQuotaRequest> &request);

// The levels as the upgrade dialog lists them: by rank, then by id.
QList<TeamLevel> sortedTeamLevels(QList<TeamLevel> levels);
// "limit 人", and " 人 · 当前" for the team's current level.
QString teamLevelLimitText(const TeamLevel &level, std::optional<qint64> currentLevelId);

} // namespace orvane
