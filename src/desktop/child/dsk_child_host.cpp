/*
 * Keeps the registry of in-process windows and carries method calls between them. The registry
 * lives in one shared state object: the host owns it, while channel ends and window callbacks hold
 * it weakly and learn from a failed lock that the host is gone. A call looks its target up by id
 * only after a turn of the event loop, so it meets the registry as it is on delivery, not as it
 * was on sending. A child window enters the registry once the engine has built it and leaves when
 * its widget is destroyed.
 */
#include "desktop/child/dsk_child_host.h"

#include "core/async/one_shot.h"
#include "desktop/child/dsk_child_launch.h"

#include <QPointer>
#include <QWidget>
#include <map>

namespace orvane {

namespace child_detail {

struct HostEntry
{
    QString arguments;
    QPointer<QWidget> window; // null for the main window
    // Weak, so the registry does not keep a dead child's end alive; once its owner drops it, calls
    // to that id fail as gone.
    std::weak_ptr<DskWindowChannel> channel;
};

struct HostState
{
    DskWindowHost::ChildEngine engine;
    std::shared_ptr<DskWindowChannel> mainChannel;
    std::map<qint64, HostEntry> entries;
    qint64 nextId = DskWindowHost::kMainId + 1;

    // Returns a copy, so the caller can run the handler even if the channel end goes away or its
    // handler is replaced meanwhile. Empty for an unknown id, an expired end or one with no
    // handler set; call() turns all three into DskChannelGone.
    DskMethodHandler handlerOf(qint64 id) const
    {
        const auto found = entries.find(id);
        if (found == entries.end())
            return {};
        const std::shared_ptr<DskWindowChannel> channel = found->second.channel.lock();
        return channel ? channel->handler_ : DskMethodHandler();
    }
};

} // namespace child_detail

namespace {

// Resumes the caller from the event loop: what crosses between engines never runs inside
// the sender's own call.
QCoro::Task<void> childChannelTurn()
{
    OneShot turn;
    turn.settle();
    co_await turn;
}

DskChannelGone childWindowGone(qint64 id)
{
    return DskChannelGone(QStringLiteral("window %1 is gone").arg(id));
}

} // namespace

DskWindowChannel::DskWindowChannel(std::weak_ptr<child_detail::HostState> host, qint64 hostId, QString windowId)
    : host_(std::move(host)), hostId_(hostId), windowId_(std::move(windowId))
{
}

QList<DskHostWindow> DskWindowChannel::otherWindows() const
{
    const std::shared_ptr<child_detail::HostState> host = host_.lock();
    if (!host)
        throw DskChannelGone(QStringLiteral("the window host is gone"));
    QList<DskHostWindow> windows;
    for (const auto &[id, entry] : host->entries) {
        if (id != hostId_)
            windows.append(DskHostWindow{id, entry.arguments});
    }
    return windows;
}

QCoro::Task<Json> DskWindowChannel::call(qint64 target, QString method, Json arguments)
{
    // Nothing of this end is touched after the first turn: it may be gone by then.
    const std::weak_ptr<child_detail::HostState> weak = host_;
    const QString sender = windowId_;
    co_await childChannelTurn();
    DskMethodHandler handler;
    if (const std::shared_ptr<child_detail::HostState> host = weak.lock())
        handler = host->handlerOf(target);
    if (!handler)
        throw childWindowGone(target);
    // Named first: GCC 12 mishandles temporaries that hold JSON inside a co_await expression.
    DskMethodCall request{method, std::move(arguments), sender};
    // The handler copy sits in this coroutine's frame, so what it captured stays alive until the
    // answer arrives.
    QCoro::Task<Json> answering = handler(std::move(request));
    Json answer = co_await std::move(answering);
    co_await childChannelTurn();
    co_return answer;
}

DskWindowHost::DskWindowHost(ChildEngine engine) : state_(std::make_shared<child_detail::HostState>())
{
    state_->engine = std::move(engine);
    state_->mainChannel = std::make_shared<DskWindowChannel>(state_, kMainId, QStringLiteral("main"));
    state_->entries[kMainId] = child_detail::HostEntry{QString(), nullptr, state_->mainChannel};
}

DskWindowHost::~DskWindowHost()
{
    // Moved out first: deleting a window fires its destroyed callback, which erases from
    // state_->entries. Done on the map being looped over, that would invalidate the iterator.
    std::map<qint64, child_detail::HostEntry> entries = std::move(state_->entries);
    state_->entries.clear();
    for (auto &[id, entry] : entries)
        delete entry.window.data(); // a child window does not outlive the engine that made it
}

std::shared_ptr<DskWindowChannel> DskWindowHost::mainChannel() const
{
    return state_->mainChannel;
}

QList<DskHostWindow> DskWindowHost::windows() const
{
    QList<DskHostWindow> windows;
    for (const auto &[id, entry] : state_->entries)
        windows.append(DskHostWindow{id, entry.arguments});
    return windows;
}

qint64 DskWindowHost::createWindow(const QString &arguments)
{
    // Ids count up from 1 and are not reused, even when the engine builds no window, so the map's
    // key order is creation order.
    const qint64 id = state_->nextId++;
    QStringList commandLine{QStringLiteral("multi_window"), QString::number(id)};
    if (!arguments.isEmpty())
        commandLine.append(arguments);
    // Bound to the id the child will itself read from its command line.
    auto channel = std::make_shared<DskWindowChannel>(state_, id, DskChildLaunch::fromArgs(commandLine).windowId);
    QWidget *window = state_->engine ? state_->engine(commandLine, channel) : nullptr;
    if (!window)
        throw childWindowGone(id);
    state_->entries[id] = child_detail::HostEntry{arguments, window, channel};
    const std::weak_ptr<child_detail::HostState> weak = state_;
    QObject::connect(window, &QObject::destroyed, [weak, id] {
        if (const std::shared_ptr<child_detail::HostState> state = weak.lock())
            state->entries.erase(id);
    });
    return id;
}

QWidget *DskWindowHost::window(qint64 id) const
{
    const auto found = state_->entries.find(id);
    return found == state_->entries.end() ? nullptr : found->second.window.data();
}

void DskWindowHost::show(qint64 id)
{
    // window() gives null for the main window too, so show(kMainId) fails with "window 0 is gone"
    // like an unknown id.
    QWidget *shown = window(id);
    if (!shown)
        throw childWindowGone(id);
    // Clears only the minimized bit, so a window minimized while maximized comes back maximized.
    if (shown->isMinimized())
        shown->setWindowState(shown->windowState() & ~Qt::WindowMinimized);
    shown->show();
    shown->raise();
}

void DskWindowHost::hide(qint64 id)
{
    QWidget *hidden = window(id);
    if (!hidden)
        throw childWindowGone(id);
    hidden->hide();
}

} // namespace orvane
