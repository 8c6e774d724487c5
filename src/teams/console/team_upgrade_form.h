#pragma once

#include "core/records/team_admin_records.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QString>
#include <functional>
#include <optional>

namespace orvane {

// The paid-upgrade dialog's state: the levels in their listed order, the chosen one (never
// the team's current level), the reason, and the one submit, after which the dialog closes.
class TeamUpgradeForm final : public QObject
{
    Q_OBJECT
public:
    using Submit = std::function<QCoro::Task<void>(qint64 levelId, QString reason)>;

    TeamUpgradeForm(QList<TeamLevel> levels, std::optional<qint64> currentLevelId, Submit submit,
                    QObject *parent = nullptr);

    const QList<TeamLevel> &levels() const { return levels_; }
    std::optional<qint64> currentLevelId() const { return current_; }
    std::optional<qint64> chosen() const { return chosen_; }
    bool busy() const { return busy_; }
    bool choosable(const TeamLevel &level) const;
    void choose(qint64 levelId);
    void setReason(const QString &reason) { reason_ = reason; }

    // The text the dialog closes with: "请选择目标等级" without a choice (nothing is sent),
    // "已提交付费升级申请" once filed, else the failure's text. None when the form went first.
    QCoro::Task<std::optional<QString>> submit();

Q_SIGNALS:
    void changed();

private:
    QList<TeamLevel> levels_;
    std::optional<qint64> current_;
    Submit submit_;
    std::optional<qint64> chosen_;
    QString reason_;
    bool busy_ = false;
};

} // namespace orvane
