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
        if (!yes || !self || self->clearing())
            co_return;
    }
    const StorageOps ops = ops_;
    const QString key = row_.key;
    busy_ = true;
    Q_EMIT changed();

    std::exception_ptr failure;
    qint64 cleared = 0;
    try {
        cleared = co_await ops.clearConversation(layout_, key);
    } catch (...) {
        failure = std::current_exception();
    }
    std::optional<media::StorageSnapshot> scanned;
    std::exception_ptr scanFailure;
    if (self) {
        try {
            scanned = co_await ops.rescan();
        } catch (...) {
            scanFailure = std::current_exception();
        }
    }
    if (!self)
        co_return;
    busy_ = false;
    if (scanned) {
        media::StorageConversation now{key, row_.name, 0, {}};
        for (const media::StorageConversation &found : scanned->report.conversations) {
            if (found.key == key) {
                now = found;
                break;
            }
        }
        row_ = std::move(now);
        if (!failure)
            result_ = storageClearedText(cleared);
    }
    Q_EMIT changed();
    if (failure || scanFailure)
        Q_EMIT failed(presentError(failure ? failure : scanFailure));
}

} // namespace orvane
