#pragma once

#include "core/records/conversation_summary.h"
#include "core/base/time_source.h"
#include "im/teams/team_reconcile.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <memory>
#include <optional>

namespace orvane {

class NimSdk;

// Reads the member counts of the joined teams from the IM SDK. Until the data sync of the
// current sign-in has brought the teams in, the local team table is whatever an earlier
// session left (or nothing yet), so any answer then counts as unknown: a team missing from
// a stale table is no proof that the user left it.
class JoinedTeamReader : public QObject
{
    Q_OBJECT
public:
    explicit JoinedTeamReader(NimSdk &sdk, TimerSource &timers = systemTimers(), QObject *parent = nullptr);
    ~JoinedTeamReader() override;

    // The counts by team id, or none when the list could not be read or the session's team
    // sync has not finished yet.
    QCoro::Task<std::optional<JoinedTeamCounts>> loadJoinedTeamMemberCounts();
    // The same; an empty answer while `rows` holds team rows is asked again after 1500 ms.
    QCoro::Task<std::optional<JoinedTeamCounts>> confirmJoinedTeamMemberCounts(QList<ConversationSummary> rows);

    // Whether the SDK's data sync of the current sign-in has brought the teams in (asked of
    // the SDK, so a reader made after the sync knows it too).
    bool teamsSynced() const;

    static constexpr std::chrono::milliseconds kConfirmDelay{1500};

private:
    // The reader may outlive the SDK (a listing under way holds it): every use after an
    // await checks that the SDK has not begun to close.
    bool sdkGone() const { return sdkLife_.expired(); }

    NimSdk &sdk_;
    std::weak_ptr<const void> sdkLife_;
    TimerSource &timers_;
};

} // namespace orvane
