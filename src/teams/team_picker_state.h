#pragma once

#include "core/records/auth_records.h"
#include "core/records/team_side_records.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QString>
#include <memory>
#include <optional>

namespace orvane {

class CoreClient;

// What the team picker is opened with.
struct TeamPickerArgs
{
    std::shared_ptr<CoreClient> client;
    SessionInfo session;
    QString title;
};

// The teams the account has joined: pages of 100 following the next-page token, at most 20
// pages, ending after a page that says there are no more or gives no token. One failed page
// fails the whole read.
QCoro::Task<QList<JoinedTeamItem>> readPickerTeams(std::shared_ptr<CoreClient> client, QString token, QString accid);

// The team picker: the loaded teams and the search over them. Only the latest load's answer
// counts, and answers that arrive after it is gone change nothing.
class TeamPickerState final : public QObject
{
    Q_OBJECT

public:
    static constexpr int kPageSize = 100;
    static constexpr int kMaxPages = 20;

    enum class Body { loading, failed, list, empty };

    explicit TeamPickerState(TeamPickerArgs args, QObject *parent = nullptr);

    const TeamPickerArgs &args() const { return args_; }
    QCoro::Task<void> load();
    void setSearch(const QString &text);
    const QString &search() const { return search_; }

    // The loaded teams whose name or id holds the trimmed search, without regard to case, in
    // the server's order.
    QList<JoinedTeamItem> shown() const;
    // The loaded team with that id, for a tapped row.
    std::optional<JoinedTeamItem> team(const QString &teamId) const;
    Body body() const;
    // "没有匹配的群" while searching, else "没有可发送的群".
    QString emptyText() const;
    const QList<JoinedTeamItem> &teams() const { return teams_; }
    bool loading() const { return loading_; }
    const std::optional<QString> &error() const { return error_; }

Q_SIGNALS:
    void changed();

private:
    TeamPickerArgs args_;
    QString search_;
    QList<JoinedTeamItem> teams_;
    bool loading_ = true;
    std::optional<QString> error_;
    quint64 generation_ = 0;
};

} // namespace orvane
