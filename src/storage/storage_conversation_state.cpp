/*
 * Runs one clearing of a conversation from the question to the new figures. The busy flag is
 * raised only after a yes and lowered once the clearing and the scan are over, with changed
 * emitted both times so that a view can follow. The coroutine outlives its object if need be, so
 * it checks a guarded pointer after each wait.
 */
#include "storage/storage_conversation_state.h"

#include "core/transport/core_failures.h"
#include "media/storage/storage_scan.h"

#include <QPointer>
#include <exception>

namespace orvane {

StorageConversationState::StorageConversationState(media::StorageConversation row, media::StorageLayout layout,
                                                   StorageOps ops, QObject *parent)
    : QObject(parent), row_(std::move(row)), layout_(std::move(layout)), ops_(std::move(ops))
{
}

bool StorageConversationState::clearing() const { return busy_ || media::storageClearing(); }

QCoro::Task<void> StorageConversationState::clear(Ask ask)
{
    if (clearing() || !ops_.clearConversation || !ops_.rescan)
        co_return;
    QPointer<StorageConversationState> self(this);
    if (ask) {
        const bool yes = co_await ask();
        // While the question was open the state may have gone or another clearing may have begun,
        // so the first check is repeated.
        if (!yes || !self || self->clearing())
            co_return;
    }
    // These copies live in the coroutine's frame and stay valid if the state goes during the wait
    // below.
    const StorageOps ops = ops_;
    const QString key = row_.key;
    busy_ = true;
    Q_EMIT changed();

    const media::StorageLayout layout = layout_;
    const StorageClearRun run = co_await clearThenRescan(
        [clear = ops.clearConversation, layout, key] { return clear(layout, key); }, ops.rescan, self.data());
    if (!self)
        co_return;
    busy_ = false;
    if (run.scanned) {
        // Stands for a conversation the new scan no longer lists: same key and name, no bytes.
        media::StorageConversation now{key, row_.name, 0, {}};
        for (const media::StorageConversation &found : run.scanned->report.conversations) {
            if (found.key == key) {
                now = found;
                break;
            }
        }
        row_ = std::move(now);
        if (!run.failure)
            result_ = storageClearedText(run.cleared);
    }
    Q_EMIT changed();
    if (run.firstFailure())
        Q_EMIT failed(presentError(run.firstFailure()));
}

} // namespace orvane

#include "moc_storage_conversation_state.cpp"
