/*
 * Keeps one account's set of stale team ids in memory and in step with its store. The public calls
 * only queue a job on chain_, and the job does the work. A bind replaces the set from the store,
 * while an add or remove edits a copy, swaps it in, emits changed() and then saves. A
 * function-local static slot lets other code reach the currently registered controller.
 */
#include "im/teams/team_stale_controller.h"

#include "core/base/debug_log.h"
#include "core/transport/errors.h"
#include "im/session/nim_conversation_ids.h"
#include "im/read/nim_conversation_mapping.h"
#include "im/stores/team_stale_store.h"
#include "platform/store_write_chain.h"

#include <QPointer>

namespace orvane {
namespace {

// A QPointer, so the slot reads null once the controller it holds is destroyed.
QPointer<StaleTeamConversationController> &staleControllerSlot()
{
    static QPointer<StaleTeamConversationController> slot;
    return slot;
}

// A team id token; the team of a team or super-team IM conversation id.
QString staleTeamToken(const QString &raw)
{
    const QString token = raw.trimmed();
    const auto parts = parseNimConversationId(token);
    // A one-to-one conversation id fails this test and comes back whole; addJob's isStaleTeamId
    // check then decides on it.
    if (parts && (parts->type == kNimConversationTeam || parts->type == kNimConversationSuperTeam))
        return parts->last.trimmed();
    return token;
}

} // namespace

StaleTeamConversationController::StaleTeamConversationController(std::shared_ptr<StaleTeamConversationStore> store,
                                                                 QObject *parent)
    : QObject(parent),
      store_(std::move(store)),
      chain_(std::make_unique<StoreWriteChain>(QStringLiteral("stale-team")))
{
}

StaleTeamConversationController::~StaleTeamConversationController()
{
    // The QPointer alone would clear only in ~QObject, after this class's members are gone.
    unregisterStaleTeamController(this);
}

QCoro::Task<void> StaleTeamConversationController::bindAccount(QString accountId)
{
    return chain_->runChecked([this, accountId] { return bindJob(accountId); });
}

QCoro::Task<void> StaleTeamConversationController::addAll(QStringList rawIds)
{
    return chain_->runChecked([this, rawIds] { return addJob(rawIds); });
}

QCoro::Task<void> StaleTeamConversationController::removeAll(QStringList rawIds)
{
    return chain_->runChecked([this, rawIds] { return removeJob(rawIds); });
}

QCoro::Task<void> StaleTeamConversationController::bindJob(QString accountId)
{
    // The load below can outlive this object, so self is tested before any member is touched
    // again.
    QPointer<StaleTeamConversationController> self(this);
    const QString trimmed = accountId.trimmed();
    accountId_ = trimmed.isEmpty() ? std::nullopt : std::optional<QString>(trimmed);
    if (!accountId_) {
        ids_.clear();
        // With no account there is nothing to read, so the empty set counts as loaded and later
        // changes may be saved.
        loaded_ = true;
        Q_EMIT changed();
        co_return;
    }
    auto store = store_;
    QSet<QString> loaded;
    bool ok = true;
    try {
        loaded = co_await store->load(*accountId_);
    } catch (const std::exception &failure) {
        ok = false;
        debugLog(QStringLiteral("stale team load failed: ") + failureText(failure));
    }
    if (!self)
        co_return;
    ids_ = ok ? loaded : QSet<QString>();
    // A failed load leaves the set empty and loaded_ false, so later changes stay in memory only.
    loaded_ = ok;
    Q_EMIT changed();
}

QCoro::Task<void> StaleTeamConversationController::addJob(QStringList rawIds)
{
    QSet<QString> next = ids_;
    for (const QString &raw : rawIds) {
        const QString id = staleTeamToken(raw);
        if (isStaleTeamId(id))
            next.insert(id);
    }
    // Ids were only inserted, so an equal size means nothing new: adding 7 to {7, 9} leaves 2 and
    // neither emits nor saves.
    if (next.size() == ids_.size())
        co_return;
    ids_ = next;
    Q_EMIT changed();
    co_await saveJob();
}

QCoro::Task<void> StaleTeamConversationController::removeJob(QStringList rawIds)
{
    QSet<QString> next = ids_;
    for (const QString &raw : rawIds) {
        // Values without a canonical team id are skipped.
        if (const auto id = canonicalTeamId(raw); id && !id->isEmpty())
            next.remove(*id);
    }
    if (next.size() == ids_.size())
        co_return;
    ids_ = next;
    Q_EMIT changed();
    co_await saveJob();
}

// Only a set that was really read is written back: after a failed read the stored set
// must survive for the next bind.
QCoro::Task<void> StaleTeamConversationController::saveJob()
{
    if (!loaded_)
        co_return;
    // The local copy keeps the store alive while the save is suspended.
    auto store = store_;
    try {
        co_await store->save(accountId_.value_or(QString()), ids_);
    } catch (const std::exception &failure) {
        debugLog(QStringLiteral("stale team save failed: ") + failureText(failure));
    }
}

StaleTeamConversationController *activeStaleTeamController() { return staleControllerSlot().data(); }

void registerStaleTeamController(StaleTeamConversationController *controller) { staleControllerSlot() = controller; }

void unregisterStaleTeamController(StaleTeamConversationController *controller)
{
    // If B registered after A, destroying A must leave B in place.
    if (staleControllerSlot() == controller)
        staleControllerSlot() = nullptr;
}

} // namespace orvane

#include "moc_team_stale_controller.cpp"
