#pragma once

#include <QCoro/QCoroTask>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

namespace orvane {

class StaleTeamConversationStore;
class StoreWriteChain;

// The per-account set of team ids whose conversations are stale (the team is no longer
// joined). Binds and changes run one after another; a failed change does not stop the
// ones after it. Announces every change through changed().
class StaleTeamConversationController : public QObject
{
    Q_OBJECT
public:
    explicit StaleTeamConversationController(std::shared_ptr<StaleTeamConversationStore> store,
                                             QObject *parent = nullptr);
    ~StaleTeamConversationController() override;

    // Loads the account's set (again, also for the same account); an empty id binds no
    // account, whose changes are saved under "guest".
    QCoro::Task<void> bindAccount(QString accountId);
    // Adds team ids, and the teams of team or super-team IM conversation ids; ids that do
    // not pass isStaleTeamId are left out.
    QCoro::Task<void> addAll(QStringList rawIds);
    // Removes the canonical team ids of the given values.
    QCoro::Task<void> removeAll(QStringList rawIds);

    // Exact membership, no normalisation.
    bool contains(const QString &teamId) const { return ids_.contains(teamId); }
    bool loaded() const { return loaded_; }
    const QSet<QString> &ids() const { return ids_; }

Q_SIGNALS:
    void changed();

private:
    QCoro::Task<void> bindJob(QString accountId);
    QCoro::Task<void> addJob(QStringList rawIds);
    QCoro::Task<void> removeJob(QStringList rawIds);
    QCoro::Task<void> saveJob();

    std::shared_ptr<StaleTeamConversationStore> store_;
    std::unique_ptr<StoreWriteChain> chain_;
    std::optional<QString> accountId_;
    QSet<QString> ids_;
    bool loaded_ = false;
};

// The controller that the running home shell published, or null. Only the phone layout's
// home shell publishes one; readers skip their stale-team steps without it.
StaleTeamConversationController *activeStaleTeamController();
void registerStaleTeamController(StaleTeamConversationController *controller);
// Empties the registration when it still holds this controller.
void unregisterStaleTeamController(StaleTeamConversationController *controller);

} // namespace orvane
