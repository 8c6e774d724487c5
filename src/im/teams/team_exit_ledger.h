#pragma once

#include "im/teams/team_exit_records.h"

#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <optional>

namespace orvane {

// The stored state of the team exit ledger of one account.
struct TeamExitLedger
{
    QSet<QString> retired;               // canonical team ids whose conversations are hidden
    QList<TeamHistoryEntry> history;
    std::optional<qint64> seenMark;      // milliseconds since the epoch
    QMap<QString, QString> pendingNames; // retired teams that have no history line yet

    bool operator==(const TeamExitLedger &) const = default;
};

inline constexpr int kTeamHistoryCap = 100;

// "<prefix>.team_exit.<account id>", "guest" for an empty id.
QString teamExitStorageKey(const QString &accountId);

// Tab-separated lines: "R" retired ids, "W" pending names, "S" the seen mark and "H" history
// entries (oldest first), joined by line feeds.
QString encodeTeamExitLedger(const TeamExitLedger &ledger);
// Bad lines are skipped; a history time beyond the range of instants fails the whole read
// with FormatException.
TeamExitLedger decodeTeamExitLedger(const std::optional<QString> &text);

// The list itself up to 100 entries; else the 100 newest, newest first.
QList<TeamHistoryEntry> capTeamHistory(const QList<TeamHistoryEntry> &entries);

namespace team_exit {
// Tabs and line breaks made blanks, trimmed; "群聊" when empty; at most 64 code units.
QString cleanName(const QString &text);
// "群聊" for a name that only repeats the team id; else cleanName.
QString historyName(const QString &name, const QString &teamId);
} // namespace team_exit

} // namespace orvane
