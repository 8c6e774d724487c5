#pragma once

#include "teams/directory/team_directory_inputs.h"
#include "teams/directory/team_directory_rules.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <optional>

namespace orvane {

struct TeamRefresh;

// The joined teams, searched by name or number, opened as chats. Live team events reload the
// list while the state lives; several reloads may overlap and the last one to finish wins. A
// failure keeps the entries of an earlier load; after an IM token outage the next retry signs
// in to the IM service again first. Answers after it is gone change nothing.
class TeamDirectoryState final : public QObject
{
    Q_OBJECT

public:
    enum class Body { loading, failed, empty, list };

    static inline const QString kNoConversation = QStringLiteral("这个群还没有会话");

    explicit TeamDirectoryState(TeamDirectoryInputs inputs, QObject *parent = nullptr);

    const TeamDirectoryInputs &inputs() const { return inputs_; }
    const QList<TeamDirectoryEntry> &entries() const { return entries_; }
    bool loading() const { return loading_; }
    const std::optional<QString> &error() const { return error_; }
    bool healLogin() const { return healLogin_; }
    const QString &query() const { return query_; }
    void setQuery(const QString &query);

    QList<TeamDirectoryEntry> shown() const { return filterJoinedTeams(entries_, query_); }
    Body body() const;
    QString emptyText() const;
    // The trimmed query when it reads as a team number (the lookup line shows).
    std::optional<QString> lookupId() const;
    bool opening() const { return opening_; }

    QCoro::Task<void> reload(bool healLogin = false);
    // "重试": heals the IM sign-in first when the last failure was a token outage.
    QCoro::Task<void> retry() { return reload(healLogin_); }
    // Opens the team's chat through the enterChat signal, reading the team's profile first
    // when the entry knows no conversation; a failure is told through snack.
    QCoro::Task<void> open(TeamDirectoryEntry entry);

Q_SIGNALS:
    void changed();
    void snack(const QString &text);
    void enterChat(const orvane::ConversationSummary &conversation);

private:
    TeamDirectoryInputs inputs_;
    QList<TeamDirectoryEntry> entries_;
    bool loading_ = true;
    std::optional<QString> error_;
    bool healLogin_ = false;
    QString query_;
    bool opening_ = false;
};

} // namespace orvane
