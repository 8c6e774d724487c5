#pragma once

#include "core/base/time_source.h"
#include "im/teams/team_exit_records.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <optional>

namespace orvane {

class NimSdk;
class NimTeamService;
class TeamExitLog;

// One live team event, reduced to what the chat page and the conversation list act on.
struct TeamRefresh
{
    std::optional<QString> teamId;    // canonical; never empty
    std::optional<TeamExitKind> exit; // a departure the event reports
    QStringList memberIds;            // the accounts it concerns; empty when it names none
    bool joined = false;              // the user joined the team
    std::optional<TeamExitKind> activity; // joined, transferred or manager: worth a history line

    bool operator==(const TeamRefresh &) const = default;
};

// The live team event stream: every listener receives every event from the moment it
// connects; nothing is replayed.
class TeamEventSource : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    ~TeamEventSource() override;

Q_SIGNALS:
    void events(const orvane::TeamRefresh &refresh);
};

// Follows the nine team streams of the IM SDK and turns each SDK event into at most one
// TeamRefresh. Activities are written to the team history of the exit ledger (without
// waiting for it) before the event goes out. The subscriptions are never cancelled.
class SdkTeamEventSource : public TeamEventSource
{
    Q_OBJECT
public:
    explicit SdkTeamEventSource(NimTeamService &teams, TeamExitLog &ledger, const Clock &clock = systemClock(),
                                QObject *parent = nullptr);
    ~SdkTeamEventSource() override;

    // How many of the nine streams are followed.
    int subscriptions() const { return subscriptions_.size(); }

private:
    void deliver(const std::optional<TeamRefresh> &refresh);
    template<typename Signal, typename Mapping>
    void bind(NimTeamService &teams, Signal signal, Mapping mapping);

    TeamExitLog &ledger_;
    const Clock &clock_;
    QList<QMetaObject::Connection> subscriptions_;
};

// A source that never sends anything: the stand-in when the SDK's streams cannot be had.
class NoopTeamEventSource : public TeamEventSource
{
    Q_OBJECT
public:
    static NoopTeamEventSource &instance();

private:
    NoopTeamEventSource() = default;
};

// The reduction of one SDK event: a trimmed, canonical team id (none when empty); no event
// when there is neither a team id nor anything else to report.
std::optional<TeamRefresh> teamRefreshOf(const QString &teamId, std::optional<TeamExitKind> activity = std::nullopt,
                                         std::optional<TeamExitKind> exit = std::nullopt, bool joined = false,
                                         QStringList memberIds = {});

// The process-wide source, created on the first call over the SDK given then (the one SDK
// of the process) and kept for good; the empty source when the SDK's streams could not be
// followed, without a later retry.
TeamEventSource &liveTeamEvents(NimSdk &sdk);

} // namespace orvane
