#pragma once

#include "core/records/auth_records.h"
#include "core/records/team_admin_records.h"
#include "core/records/team_side_records.h"
#include "friends/friend_screens.h"
#include "teams/team_card_join.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <exception>
#include <optional>

namespace orvane {

// What the team lookup page is opened with.
struct TeamLookupInputs
{
    FriendScreens screens;
    QString teamId; // used as given
    // The IM side of an application to a team that asks for verification.
    TeamApplyOnCloud applyOnCloud;
};

// The HTTP status of a product-server failure; 0 for any other failure.
qint64 teamLookupFailureStatus(const std::exception_ptr &failure);

// A team looked up by its number: its join mode, the user's join state and one application.
// It moves from no application to one, for good. Answers after it is gone change nothing.
class TeamLookupState final : public QObject
{
    Q_OBJECT

public:
    explicit TeamLookupState(TeamLookupInputs inputs, QObject *parent = nullptr);

    const TeamLookupInputs &inputs() const { return inputs_; }
    bool loading() const { return loading_; }
    bool submitting() const { return submitting_; }
    const std::optional<QString> &error() const { return error_; }
    const std::optional<TeamLookup> &lookup() const { return lookup_; }
    const std::optional<TeamJoinApplication> &application() const { return application_; }

    QString title() const { return QStringLiteral("群 ") + inputs_.teamId; }
    QString joinModeLine() const;
    QString statusText() const;
    bool showsPendingHint() const;
    bool canApply() const;

    QCoro::Task<void> load();
    QCoro::Task<void> apply();

Q_SIGNALS:
    void changed();
    // A failed application's text, secrets masked.
    void snack(const QString &text);

private:
    TeamLookupInputs inputs_;
    bool loading_ = true;
    bool submitting_ = false;
    std::optional<QString> error_;
    std::optional<TeamLookup> lookup_;
    std::optional<TeamJoinApplication> application_;
};

} // namespace orvane
