/*
 * Keeps window frames by window id, either in a hash in memory or as text in the secure storage. A
 * secure save takes a new generation number, notes it as the window's newest and queues a write on
 * the chain; the write compares the two again when its turn comes. Failures in reading or writing
 * the secure storage stop here, so callers see no frame or simply carry on.
 */
#include "desktop/window/dsk_frame_store.h"

#include "core/async/write_chain.h"
#include "desktop/window/dsk_frame_text.h"
#include "platform/secure_storage.h"

#include <QHash>

namespace orvane {

namespace {

// Stands in for a write: the chain still gets a task, one that finishes at once.
QCoro::Task<void> skipWrite()
{
    co_return;
}

} // namespace

QCoro::Task<std::optional<DskWindowFrame>> DskMemoryFrameStore::read(QString windowId)
{
    const auto found = frames_.constFind(windowId);
    if (found == frames_.constEnd())
        co_return std::nullopt;
    co_return *found;
}

QCoro::Task<void> DskMemoryFrameStore::save(QString windowId, DskWindowFrame frame)
{
    frames_.insert(windowId, frame.clampedToMinimum());
    co_return;
}

// Shared with the queued writes, which hold it by shared pointer and so do not depend on the store
// object itself.
struct DskSecureFrameStore::State
{
    SecureStorage *storage;
    WriteChain chain;
    quint64 generation = 0;
    QHash<QString, quint64> newest; // window id → generation of its newest save
};

DskSecureFrameStore::DskSecureFrameStore(SecureStorage &storage) : state_(std::make_shared<State>())
{
    state_->storage = &storage;
}

DskSecureFrameStore::~DskSecureFrameStore() = default;

QString DskSecureFrameStore::keyFor(const QString &windowId)
{
    return QStringLiteral("dsk.window.frame.") + windowId;
}

QCoro::Task<std::optional<DskWindowFrame>> DskSecureFrameStore::read(QString windowId)
{
    SecureStorage *storage = state_->storage;
    try {
        const std::optional<QString> text = co_await storage->read(keyFor(windowId));
        if (!text)
            co_return std::nullopt;
        co_return decodeDskFrame(*text);
    } catch (...) {
        co_return std::nullopt; // the window keeps its default placement
    }
}

std::function<QCoro::Task<void>()> DskSecureFrameStore::latestWrite(std::shared_ptr<State> state, QString windowId,
                                                                    quint64 generation, QString text)
{
    // Compared when the write runs, not when it is queued: with saves 1, 2 and 3 of one window
    // waiting, 1 and 2 find 3 as the newest and skip.
    return [state, windowId, generation, text]() -> QCoro::Task<void> {
        if (state->newest.value(windowId) != generation)
            return skipWrite(); // a newer save follows
        return state->storage->write(keyFor(windowId), text);
    };
}

QCoro::Task<void> DskSecureFrameStore::save(QString windowId, DskWindowFrame frame)
{
    std::shared_ptr<State> state = state_;
    const quint64 generation = ++state->generation;
    state->newest.insert(windowId, generation);
    try {
        co_await state->chain.run(latestWrite(state, windowId, generation, encodeDskFrame(frame)));
    } catch (...) {
        // A frame that could not be kept: the next move writes again.
    }
}

} // namespace orvane
