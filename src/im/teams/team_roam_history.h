#pragma once

#include "core/api/conversation_api.h"
#include "core/transport/core_url.h"
#include "core/records/team_side_records.h"
#include "core/base/time_source.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

namespace orvane {

// One request for a page of a team's server-side history.
struct TeamHistoryQuery
{
    std::optional<QString> before; // the server's cursor of the next older page
    int limit = 50;
    std::optional<qint64> beginTime; // ms since the epoch
    std::optional<qint64> endTime;   // ms since the epoch

    TextPairs params() const { return teamHistoryQueryParams(before, beginTime, endTime); }

    bool operator==(const TeamHistoryQuery &) const = default;
};

// What one load gives: the items oldest first, whether older ones exist, the line about
// how far back the history reaches (server pages only) and where the page came from.
struct TeamRoamShot
{
    QList<ChatMessage> items;
    bool hasMore = false;
    QString hint;
    bool fromServer = false;
};

// Reads one page of the team's history from the product server.
using TeamHistoryPageReader = std::function<QCoro::Task<TeamHistoryPage>(TeamHistoryQuery)>;
// The ordinary history read: before time, before message id and limit, each optional.
using LegacyHistoryReader =
    std::function<QCoro::Task<MessagesPage>(std::optional<Instant>, std::optional<qint64>, std::optional<int>)>;
// A first page read with no arguments.
using PlainHistoryReader = std::function<QCoro::Task<MessagesPage>()>;

// Pages one open team conversation through the product server's team history and falls
// back to the ordinary history for good (until the next open) when the server fails or
// has no cursor for an older page. A load under way keeps what it needs alive when the
// loader goes first.
class TeamRoamLoader
{
public:
    TeamRoamLoader(TeamHistoryPageReader pageReader, LegacyHistoryReader legacyReader,
                   const Clock &clock = systemClock());
    ~TeamRoamLoader();

    // Back to server paging; loads the newest page. Loads started before it still answer
    // their callers but no longer move the cursor, the exhaustion or the fallback.
    QCoro::Task<TeamRoamShot> open();
    // The page before the oldest message shown (its time and id go to the fallback).
    QCoro::Task<TeamRoamShot> older(std::optional<Instant> before, std::optional<qint64> beforeId);
    // The newest page again, leaving the older-page cursor where it is (for polling).
    QCoro::Task<TeamRoamShot> refresh();

    // True once the loader reads through the ordinary history.
    bool legacy() const;
    static constexpr int kPageSize = 50;

private:
    struct State;
    static QCoro::Task<TeamRoamShot> load(std::shared_ptr<State> state, bool olderPage, std::optional<Instant> before,
                                          std::optional<qint64> beforeId, bool keepCursor);
    static QCoro::Task<TeamRoamShot> readLegacy(std::shared_ptr<State> state, std::optional<Instant> before,
                                                std::optional<qint64> beforeId);

    std::shared_ptr<State> state_;
};

// A product-server time text in ms since the epoch (rounded down), none when not a time.
std::optional<qint64> teamHistoryBeginMs(const QString &text);
// Team history applies to a team conversation with a team id that is not blank.
bool teamRoamApplies(bool isTeam, const QString &teamId);
// The trimmed notice; else the expiry line of the oldest allowed time.
QString teamHistoryWindowHint(const QString &notice, const QString &oldestAllowed);
// The line that says how far back the team's plan lets the history reach; empty when the
// oldest allowed time is blank.
QString teamHistoryOldestHint(const QString &oldestAllowed);

// The first page of a conversation opened elsewhere: the team's server history (falling
// back to the plain reader) when team history applies, else the plain reader's page.
QCoro::Task<MessagesPage> readOpenedHistory(TeamHistoryPageReader pageReader, bool isTeam,
                                            PlainHistoryReader plainReader, QString teamId);

} // namespace orvane
