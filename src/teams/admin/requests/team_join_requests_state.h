#pragma once

#include "core/records/team_admin_records.h"
#include "friends/friend_screens.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

namespace orvane {

class CoreClient;
class NimTeamOps;

// The IM side of a decision on a join request: `action` is "accept" or "reject".
using TeamJoinCloudDecision =
    std::function<QCoro::Task<void>(QString teamId, QString applicantAccid, QString action)>;

// The console's IM step: NimTeamOps::decideJoinOnCloud without a postscript.
TeamJoinCloudDecision teamJoinCloudDecision(std::shared_ptr<NimTeamOps> ops);

// Both halves of a decision on a join request: the IM service first (its failure, a throw
// before its first suspension included, does not stop the decision), then the product server,
// whose answer is the decided request. Holds nothing of its caller, so both halves go out also
// when the page that asked closes in between.
QCoro::Task<TeamJoinApplication> decideTeamJoin(std::shared_ptr<CoreClient> client, QString token, QString teamId,
                                                TeamJoinApplication request, QString action,
                                                TeamJoinCloudDecision decideOnCloud);

// What the join requests page is opened with.
struct TeamJoinRequestsInputs
{
    FriendScreens screens; // client, session, theme
    QString teamId;
    // None decides on the product server alone.
    TeamJoinCloudDecision decideOnCloud;
};

// "待审批", "已同意" or "已拒绝" for a request's status.
QString teamJoinStatusWord(const QString &status);
// The status word, after the applicant's message and " · " when there is one.
QString teamJoinSubtitle(const TeamJoinApplication &request);

// The requests to join one team and the decisions on them, one at a time: the IM service
// first (its failure does not stop the decision), then the product server, whose answer
// replaces the request's row. Results that arrive after it is gone are dropped.
class TeamJoinRequestsState final : public QObject
{
    Q_OBJECT
public:
    explicit TeamJoinRequestsState(TeamJoinRequestsInputs inputs, QObject *parent = nullptr);

    const QList<TeamJoinApplication> &requests() const { return requests_; }
    bool loading() const { return loading_; }
    const std::optional<QString> &error() const { return error_; }
    const std::optional<qint64> &busyId() const { return busyId_; }
    // Only a pending request has the buttons, and they answer only while nothing is decided.
    static bool decidable(const TeamJoinApplication &request);

    QCoro::Task<void> load();
    // `action` "accept" or "reject".
    QCoro::Task<void> decide(TeamJoinApplication request, QString action);

Q_SIGNALS:
    void changed();
    void snack(const QString &text);

private:
    TeamJoinRequestsInputs inputs_;
    QList<TeamJoinApplication> requests_;
    bool loading_ = true;
    std::optional<QString> error_;
    std::optional<qint64> busyId_;
};

} // namespace orvane
