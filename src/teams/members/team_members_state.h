#pragma once

#include "core/async/wait_scope.h"
#include "core/records/team_profile.h"
#include "teams/members/team_member_rules.h"
#include "teams/members/team_members_inputs.h"
#include "teams/members/team_members_model.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QList>
#include <QObject>
#include <QStringList>
#include <exception>
#include <optional>

namespace orvane {

struct TeamRefresh;

// The members page of one team without its widgets: the loaded team and the viewer's
// remarks, the load's progress, the rows of the list, the batch selection and the requests
// that act on members. Loads run one at a time: what asks for a load meanwhile (a team event,
// the reload after an action) collapses into one quiet load after it. The page asks its
// questions (confirmations, the nickname dialog) before it calls an action here. Answers that
// arrive after it is gone are dropped.
class TeamMembersState final : public QObject
{
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kRetryPause{400};

    explicit TeamMembersState(TeamMembersInputs inputs, QObject *parent = nullptr);
    ~TeamMembersState() override;

    const TeamMembersInputs &inputs() const { return inputs_; }
    const QString &teamId() const { return teamId_; }
    const std::optional<TeamProfile> &team() const { return team_; }
    const QHash<QString, QString> &remarks() const { return remarks_; }
    bool loading() const { return loading_; }
    const std::optional<QString> &error() const { return error_; }
    bool batch() const { return batch_; }
    const QStringList &selected() const { return selected_; }
    const QList<TeamMemberRowRef> &rows() const { return rows_; }

    TeamViewer viewer() const;
    bool cardsEnabled() const;
    QString title() const;
    // The "管理" toggle: for staff once the list shows.
    bool offersBatch() const;
    const TeamMemberInfo *member(const QString &accid) const;
    QString label(const TeamMemberInfo &member) const;
    QList<TeamMemberMenuEntry> menu(const TeamMemberInfo &member) const;

    // Loads the team and the remarks; a quiet load keeps the list on screen while it runs and
    // says nothing when it fails over a shown list. Failures worth it are tried once more
    // after a short pause.
    QCoro::Task<void> load(bool quiet = false);
    // A live team event: one for this team, or naming none, reloads quietly.
    void onTeamEvent(const TeamRefresh &refresh);
    // Takes a loaded team and remarks: the rows follow, and the selection keeps only members.
    void applyLoaded(TeamProfile team, QHash<QString, QString> remarks);

    // The single-member actions, after the page asked. Each answers whether it held.
    QCoro::Task<bool> remove(QString accid);
    QCoro::Task<bool> setManager(QString accid, bool manager);
    QCoro::Task<bool> setMuted(QString accid, bool muted);
    QCoro::Task<bool> saveNick(QString accid, QString text);
    QCoro::Task<bool> transferTo(QString accid);
    // Runs a started request: on success the text and a reload, else the failure's text.
    QCoro::Task<bool> run(QCoro::Task<void> request, QString successText);

    // Batch mode.
    void enterBatch();
    void cancelBatch();
    // Selects or unselects a member the viewer may act on; the eleventh is refused.
    void toggleBatch(const QString &accid);
    // The selected members the viewer may remove, in the list's order.
    QList<TeamMemberInfo> batchRemoveTargets() const;
    // Removes the targets one at a time, reports, leaves batch mode and reloads. Once started
    // the removals go on when the page closes; only the report is dropped.
    QCoro::Task<void> applyBatchRemove(QList<TeamMemberInfo> targets);
    // What a batch mute would change: the selection, for the owner only.
    QStringList batchMuteTargets() const;
    // Mutes or unmutes the selection with one request; batch mode ends when it held.
    QCoro::Task<bool> applyBatchMute(QStringList accids, bool mute);

Q_SIGNALS:
    void changed();
    void toast(const QString &text);

private:
    QCoro::Task<void> loadAttempt(bool quiet);
    // How a load body ended: its failure, none when it loaded or the page went.
    struct LoadOutcome
    {
        std::exception_ptr failure;
    };
    QCoro::Task<LoadOutcome> loadBody(bool quiet);
    void showLoadError(const std::exception_ptr &failure, bool quiet);
    void rebuild();
    bool gone() const { return closing_; }

    TeamMembersInputs inputs_;
    QString teamId_; // canonical
    std::optional<TeamProfile> team_;
    QHash<QString, QString> remarks_;
    bool loading_ = true;
    std::optional<QString> error_;
    bool batch_ = false;
    QStringList selected_; // in selection order
    QList<TeamMemberRowRef> rows_;
    bool loadInFlight_ = false;
    bool reloadPending_ = false;
    bool closing_ = false;
    WaitScope waits_; // the retry pause, ended when the page goes
};

} // namespace orvane
