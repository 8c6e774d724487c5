#pragma once

#include "friends/forward_target.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <exception>
#include <memory>
#include <optional>

namespace orvane {

class CoreClient;
class NimSdk;

// What the forward-target picker is opened with.
struct ForwardPickerArgs
{
    std::shared_ptr<CoreClient> client;
    SessionInfo session;
    // The process's IM SDK (outlives the picker); none counts as not ready.
    NimSdk *sdk = nullptr;
    std::optional<QString> excludeAccid;
    std::optional<QString> excludeTeamId;
    // Friends only, to start a one-to-one chat: no teams are loaded or shown.
    bool friendsOnly = false;
};

// The picker's state: the loaded friends and teams, the search, the one chosen target and what
// a failed load says. Answers that arrive after it is gone, or after a newer load, change nothing.
class ForwardTargetPickerState final : public QObject
{
    Q_OBJECT

public:
    static inline const QString kFriendsNotice = QStringLiteral("联络人暂时打不开");
    static inline const QString kTeamsNotice = QStringLiteral("群列表暂时打不开");

    enum class Body { loading, failed, empty, list };

    explicit ForwardTargetPickerState(ForwardPickerArgs args, QObject *parent = nullptr);

    const ForwardPickerArgs &args() const { return args_; }

    // Loads both lists side by side and applies them together once both have ended.
    QCoro::Task<void> load();
    bool loading() const { return loading_; }

    void setSearch(const QString &text);
    const QString &search() const { return search_; }
    // The catalog for the search as it stands.
    ForwardCatalog catalog() const;

    // A click on a row: chooses it, or clears the choice when it is the chosen one.
    void click(const ForwardTarget &target);
    const std::optional<ForwardTarget> &chosen() const { return chosen_; }
    bool isChosen(const ForwardTarget &target) const { return chosen_ && chosen_->sameAs(target); }
    bool canConfirm() const { return chosen_.has_value(); }

    Body body() const;
    // Body::body() for an already computed catalog of the current search.
    Body bodyFor(const ForwardCatalog &catalog) const;
    QString title() const;
    QString emptyText() const;
    const std::optional<QString> &error() const { return error_; }
    const std::optional<QString> &friendsNotice() const { return friendsNotice_; }
    const std::optional<QString> &teamsNotice() const { return teamsNotice_; }
    const QList<FriendInfo> &friends() const { return friends_; }
    const QList<TeamDirectoryEntry> &teams() const { return teams_; }

Q_SIGNALS:
    void changed();

private:
    ForwardPickerArgs args_;
    QString search_;
    QList<FriendInfo> friends_;
    QList<TeamDirectoryEntry> teams_;
    std::optional<ForwardTarget> chosen_;
    bool loading_ = true;
    std::optional<QString> error_;
    std::optional<QString> friendsNotice_;
    std::optional<QString> teamsNotice_;
    quint64 generation_ = 0;
};

} // namespace orvane
