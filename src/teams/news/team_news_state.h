#pragma once

#include "friends/friend_screens.h"
#include "im/teams/team_exit_records.h"
#include "teams/admin/requests/team_join_requests_state.h"
#include "teams/news/team_news_loader.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <optional>

namespace orvane {

class TeamExitLog;
class TeamNewsBadge;

// What the team news page is opened with.
struct TeamNewsInputs
{
    FriendScreens screens; // client, session, theme
    // The IM half of a decision; none decides on the product server alone.
    TeamJoinCloudDecision decideOnCloud;
    TeamExitLog *ledger = nullptr;  // the process-wide ledger when none
    TeamNewsBadge *badge = nullptr; // the process-wide badge when none
    // False where the signed-in home holds the ledger bound already: binding it again would
    // keep the home from detaching it at the session's end.
    bool bindLedger = true;
};

// One failed decision of the page's lifetime.
struct TeamNewsFailure
{
    int seq = 0; // 1 for the page's first
    QString teamName;
    QString actionLabel; // "通过" or "拒绝"
    QString message;

    // The team name, " · ", the action, "：" and the message.
    QString line() const;
    bool operator==(const TeamNewsFailure &) const = default;
};

// The team news page's state: the managed teams with their pending requests, the team
// history, the decisions in flight and the failures so far. While it lives every history line
// counts as seen, and its own pending count goes to the badge. Results that arrive after it
// is gone are dropped.
class TeamNewsState final : public QObject
{
    Q_OBJECT
public:
    explicit TeamNewsState(TeamNewsInputs inputs, QObject *parent = nullptr);
    // Closing: the history is marked seen once more.
    ~TeamNewsState() override;

    // Listens to the ledger, marks the history seen and loads.
    void open();

    const QList<TeamNewsGroup> &groups() const { return groups_; }
    const QList<TeamHistoryEntry> &history() const { return history_; }
    bool loading() const { return loading_; }
    const std::optional<QString> &error() const { return error_; }
    // "没有可管理的群": no managed team at all and no history.
    bool empty() const { return groups_.isEmpty() && history_.isEmpty(); }
    // The action running for the request, none when it is idle.
    std::optional<QString> busyAction(qint64 applicationId) const;
    const QList<TeamNewsFailure> &failures() const { return failures_; }
    bool failureDialogOpen() const { return dialogOpen_; }
    void setFailureDialogOpen(bool open) { dialogOpen_ = open; }
    // The avatar picture for a history line's team, none when nobody knows one.
    std::optional<QString> avatarOf(const QString &teamId) const;

    QCoro::Task<void> load();
    // `action` "accept" or "reject".
    QCoro::Task<void> decide(QString teamId, TeamJoinApplication application, QString action);
    // Removes the team's history lines of the entry's kind.
    QCoro::Task<void> dropHistory(TeamHistoryEntry entry);
    // The history list scrolled: near its end, or when it cannot scroll, it has been seen.
    void historyScrolled(int maximum, int value);

Q_SIGNALS:
    void changed();
    void failuresChanged();
    // A failure came while no failure dialog is open.
    void failureDialogWanted();

private:
    QCoro::Task<void> ackHistory();
    QCoro::Task<void> fillAvatars();
    void onHistory();
    void noteFailure(TeamNewsFailure failure);
    void publishPending();

    TeamNewsInputs inputs_;
    QPointer<TeamExitLog> ledger_;
    QPointer<TeamNewsBadge> badge_;
    QList<TeamNewsGroup> groups_;
    QList<TeamHistoryEntry> history_;
    QHash<QString, QString> avatars_;
    bool loading_ = true;
    bool loaded_ = false; // the groups come from a load
    std::optional<QString> error_;
    QSet<QString> busy_; // action, "-", application id
    QList<TeamNewsFailure> failures_;
    bool dialogOpen_ = false;
    int seq_ = 0;
};

} // namespace orvane
