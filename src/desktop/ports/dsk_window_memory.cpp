/*
 * Stands in for a real window by writing short texts to a log and keeping the records that go with
 * them: the open children, the main window's frame and the frame listeners. The coroutines open(),
 * close() and remember() hand their work to the plain noteOpen(), noteClose() and keepFrame(), so
 * a derived port can keep the same records without running them.
 */
#include "desktop/ports/dsk_window_memory.h"

#include <QObject>

namespace orvane {

QCoro::Task<void> DskWindowMemory::attach()
{
    log(QStringLiteral("attach"));
    co_return;
}

// The main id never enters the list: opening it twice logs "open:main" twice and gives false both
// times. A child "a" opened twice logs "open:a", then "focus:a" with true, and stays listed once.
bool DskWindowMemory::noteOpen(const QString &windowId)
{
    if (windowId != kDskMainWindowId && children_.contains(windowId)) {
        log(QStringLiteral("focus:") + windowId);
        return true;
    }
    log(QStringLiteral("open:") + windowId);
    if (windowId != kDskMainWindowId)
        children_.append(windowId);
    return false;
}

void DskWindowMemory::noteClose(const QString &windowId)
{
    log(QStringLiteral("close:") + windowId);
    if (windowId != kDskMainWindowId)
        children_.removeAll(windowId);
}

QCoro::Task<void> DskWindowMemory::open(QString windowId, QString title)
{
    Q_UNUSED(title);
    noteOpen(windowId);
    co_return;
}

QCoro::Task<void> DskWindowMemory::close(QString windowId)
{
    noteClose(windowId);
    co_return;
}

QCoro::Task<void> DskWindowMemory::closeChildren()
{
    const QStringList children = children_; // close() edits the list
    for (const QString &id : children)
        co_await close(id); // through the concrete port, so a live one really closes them
}

void DskWindowMemory::minimize()
{
    log(QStringLiteral("minimize"));
}

void DskWindowMemory::toggleMaximize()
{
    log(QStringLiteral("toggle-maximize"));
    maximized_ = !maximized_;
}

void DskWindowMemory::resize(DskResizeEdge edge)
{
    log(QStringLiteral("resize:") + dskResizeEdgeName(edge));
}

void DskWindowMemory::drag()
{
    log(QStringLiteral("drag"));
}

void DskWindowMemory::quit()
{
    log(QStringLiteral("quit"));
}

void DskWindowMemory::keepFrame(const DskWindowFrame &frame)
{
    // Replaces the frame kept before; until the first call recall() finds no entry and gives
    // nullopt.
    frames_.insert(kDskMainWindowId, frame.clampedToMinimum());
}

QCoro::Task<void> DskWindowMemory::remember(DskWindowFrame frame)
{
    keepFrame(frame);
    log(QStringLiteral("remember:main"));
    co_return;
}

std::optional<DskWindowFrame> DskWindowMemory::recall() const
{
    const auto found = frames_.constFind(kDskMainWindowId);
    if (found == frames_.constEnd())
        return std::nullopt;
    return *found;
}

void DskWindowMemory::listenFrame(QObject *owner, std::function<void()> listener)
{
    // An entry without an owner would have no destruction to end it, and calling an empty function
    // would throw in emitFrame().
    if (!owner || !listener)
        return;
    const quint64 id = ++nextListener_;
    listeners_->push_back(FrameListener{id, owner, std::move(listener)});
    // Pages come and go for the life of the process; their listeners go with them.
    std::weak_ptr<std::vector<FrameListener>> list = listeners_;
    // The id tells entries apart, since std::function values cannot be compared and one owner may
    // register several times. The weak pointer finds nothing once the port is gone, so the hook
    // then does nothing.
    QObject::connect(owner, &QObject::destroyed, [list, id] {
        if (const auto held = list.lock())
            std::erase_if(*held, [id](const FrameListener &entry) { return entry.id == id; });
    });
}

void DskWindowMemory::emitFrame()
{
    // Appending to the live vector could move its storage under the loop. A listener added during
    // the round first runs at the next emitFrame(), and one whose owner dies during it is skipped,
    // because the copied QPointer turns null.
    const std::vector<FrameListener> listeners = *listeners_; // a listener may add another
    for (const FrameListener &listener : listeners)
        if (listener.owner)
            listener.run();
}

} // namespace orvane
