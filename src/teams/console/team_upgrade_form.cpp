/*
 * Holds the choice of a paid team level and files one request for it. The levels are sorted once
 * on construction, choose() accepts those that choosable() allows, and submit() returns the text
 * to close with instead of emitting it.
 */
#include "teams/console/team_upgrade_form.h"

#include "core/transport/core_failures.h"
#include "core/transport/errors.h"
#include "teams/console/team_quota_status.h"

#include <QPointer>

namespace orvane {

TeamUpgradeForm::TeamUpgradeForm(QList<TeamLevel> levels, std::optional<qint64> currentLevelId, Submit submit,
                                 QObject *parent)
    : QObject(parent), levels_(sortedTeamLevels(std::move(levels))), current_(currentLevelId),
      submit_(std::move(submit))
{
}

bool TeamUpgradeForm::choosable(const TeamLevel &level) const
{
    // Without a current level, every level can be chosen until a submit starts.
    return !busy_ && !(current_ && *current_ == level.id);
}

void TeamUpgradeForm::choose(qint64 levelId)
{
    // An unknown, current or busy-time choice is ignored and the earlier one stays.
    for (const TeamLevel &level : std::as_const(levels_))
        if (level.id == levelId && choosable(level)) {
            chosen_ = levelId;
            Q_EMIT changed();
            return;
        }
}

QCoro::Task<std::optional<QString>> TeamUpgradeForm::submit()
{
    if (busy_)
        co_return std::nullopt;
    // Returns before busy_ is set, so nothing is locked or sent.
    if (!chosen_)
        co_return kUpgradeNoChoiceText;
    QPointer<TeamUpgradeForm> self(this);
    // The dialog closes after this submit whatever it gives, so busy is never cleared.
    busy_ = true;
    Q_EMIT changed();
    std::exception_ptr failure;
    try {
        if (!submit_)
            throw StateError(QStringLiteral("暂时不能申请"));
        auto filing = submit_(*chosen_, reason_.trimmed());
        co_await std::move(filing);
    } catch (...) {
        failure = std::current_exception();
    }
    // The form may have been destroyed during the wait; an empty result then means there is no
    // dialog text to give.
    if (!self)
        co_return std::nullopt;
    if (failure)
        co_return presentError(failure);
    co_return kUpgradeSubmittedText;
}

} // namespace orvane

#include "moc_team_upgrade_form.cpp"
