#pragma once

#include "core/records/auth_records.h"
#include "core/records/team_admin_records.h"
#include "core/records/team_side_records.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

namespace orvane {

class CoreClient;
class NimSdk;

// Sends a join application to the IM service, which must know of it for a team that asks for
// verification (the postscript goes along).
using TeamApplyOnCloud = std::function<QCoro::Task<void>(QString teamId, QString postscript)>;

inline const QString kTeamJoinPostscript = QStringLiteral("申请加入");

// The IM bridge's application, over the signed-in SDK (which outlives every call).
TeamApplyOnCloud teamApplyOnCloudWith(NimSdk &sdk);

// Applies to join the looked-up team. For join mode 1 the IM application goes first and its
// failure ends the routine before anything reaches the product server; without an IM side
// such a team cannot be applied to at all. Then the product server takes the application
// ("申请加入") and answers it.
QCoro::Task<TeamJoinApplication> submitTeamJoinApplication(QString token, std::shared_ptr<CoreClient> client,
                                                           TeamLookup lookup, TeamApplyOnCloud applyOnCloud);

// The join sheet of a shared team card: the team's facts, its introduction once read, the
// state of the user's application and whether "加入群聊" is offered. It moves from no
// application to one, for good. Answers after it is gone change nothing.
class TeamCardJoinState final : public QObject
{
    Q_OBJECT

public:
    TeamCardJoinState(std::shared_ptr<CoreClient> client, SessionInfo session, TeamLookup lookup,
                      TeamApplyOnCloud applyOnCloud, QObject *parent = nullptr);

    const TeamLookup &lookup() const { return lookup_; }
    // The trimmed name, "群聊" when empty.
    QString displayName() const;
    // "<n>人".
    QString memberLine() const;
    const std::optional<QString> &intro() const { return intro_; }
    bool submitting() const { return submitting_; }
    const std::optional<TeamJoinApplication> &application() const { return application_; }
    bool canApply() const;
    QString status() const;

    // Reads the team's introduction; a failure (a stranger may not read the profile) leaves
    // the sheet without one.
    QCoro::Task<void> loadIntro();
    QCoro::Task<void> apply();

Q_SIGNALS:
    void changed();
    // A failed application's user text.
    void snack(const QString &text);

private:
    std::shared_ptr<CoreClient> client_;
    SessionInfo session_;
    TeamLookup lookup_;
    TeamApplyOnCloud applyOnCloud_;
    std::optional<QString> intro_;
    bool submitting_ = false;
    std::optional<TeamJoinApplication> application_;
};

} // namespace orvane
