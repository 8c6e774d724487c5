/*
 * Runs the close sequence for an id's child windows and keeps the book that stops it running
 * twice. dskShutdownChildren claims the id with begin, gathers the handles, has them hidden and
 * asked to close one after another, and marks the id closed with finish even after a failure.
 */
#include "desktop/child/dsk_child_close.h"

#include "core/async/deadline.h"

namespace orvane {

bool DskChildCloseBook::begin(const QString &id)
{
    if (closed_.contains(id))
        return false;
    // Only the first caller gets true. A second close of the same id while the first still runs
    // gets false and returns at once, without waiting for the first to end.
    const bool fresh = !closing_.contains(id);
    closing_.insert(id);
    return fresh;
}

void DskChildCloseBook::finish(const QString &id)
{
    closing_.remove(id);
    closed_.insert(id);
}

namespace {

QCoro::Task<void> closeChildHandles(std::shared_ptr<DskChildCloseBook> book, QList<DskChildHandle> handles,
                                    QString windowId, TimerSource &timers)
{
    for (const DskChildHandle &handle : handles) {
        // Checked again before every touch, because the book can change while the previous child
        // is being awaited.
        if (!book->allowsTouch(windowId))
            co_return;
        try {
            handle.hide();
        } catch (...) {
            // a window that is already gone
        }
        if (!book->allowsTouch(windowId))
            co_return;
        try {
            // The waits add up, since children are asked in turn: three silent ones take about 1.5
            // seconds. `timers` is held by reference and must outlive the sequence.
            co_await withTimeout(handle.askToClose(), kDskChildCloseWait, QStringLiteral("child close"), timers);
        } catch (...) {
            // a silent or vanished child costs the wait and no more
        }
    }
}

} // namespace

QCoro::Task<void> dskShutdownChildren(std::shared_ptr<DskChildCloseBook> book,
                                      std::function<QList<DskChildHandle>()> lookup,
                                      std::function<QList<DskChildHandle>()> takeKnown, QString windowId,
                                      TimerSource &timers)
{
    if (!book->begin(windowId))
        co_return;
    std::exception_ptr failure;
    try {
        QList<DskChildHandle> handles = takeKnown();
        if (handles.isEmpty() && book->allowsTouch(windowId))
            handles = lookup();
        co_await closeChildHandles(book, std::move(handles), windowId, timers);
    } catch (...) {
        // A throwing takeKnown or lookup is kept until finish has run; otherwise the id would stay
        // in closing_ and later closes would be turned away. The caller still gets the exception.
        failure = std::current_exception();
    }
    book->finish(windowId);
    if (failure)
        std::rethrow_exception(failure);
}

} // namespace orvane
