#pragma once

#include "core/conversation_summary.h"
#include "core/time_source.h"
#include "im/teams/team_reconcile.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <optional>

namespace orvane {

class NimSdk;

// Reads the member counts of the joined teams from the IM SDK. It also follows the SDK's
// data syncs: until the first sync of the current sign-in has finished, the local team
// table may simply not be filled yet, so an empty joined-team list then counts as unknown
// rather than as "the user left every team".
class JoinedTeamReader : public QObject
{
    Q_OBJECT
public:
    explicit JoinedTeamReader(NimSdk &sdk, TimerSource &timers = systemTimers(), QObject *parent = nullptr);
    ~JoinedTeamReader() override;

    // The counts by team id, or none when the list could not be read (or is empty before
    // the first team sync of the session).
    QCoro::Task<std::optional<JoinedTeamCounts>> loadJoinedTeamMemberCounts();
    // The same; an empty answer while `rows` holds team rows is asked again after 1500 ms.
    QCoro::Task<std::optional<JoinedTeamCounts>> confirmJoinedTeamMemberCounts(QList<ConversationSummary> rows);

    // Whether the SDK has reported a finished data sync (teams included) since the last
    // sign-out.
    bool teamsSynced() const { return teamsSynced_; }

    static constexpr std::chrono::milliseconds kConfirmDelay{1500};

private:
    NimSdk &sdk_;
    TimerSource &timers_;
    bool teamsSynced_ = false;
};

} // namespace orvane
