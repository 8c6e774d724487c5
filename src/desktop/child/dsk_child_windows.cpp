/*
 * Opens, focuses and closes the child chat windows and routes their requests to the handler slot.
 * The host's window list decides which children are alive; tracked_ keeps the host ids last found
 * or created for a window id. openChild focuses a live child or creates one, and tells book_ of
 * the reopening before it does either. closeChild gives the same book_ and two ways of finding the
 * windows to dskShutdownChildren.
 */
#include "desktop/child/dsk_child_windows.h"

#include "desktop/child/dsk_child_close.h"
#include "desktop/child/dsk_child_host.h"
#include "desktop/child/dsk_child_launch.h"
#include "desktop/child/dsk_child_serve.h"
#include "desktop/child/dsk_child_slot.h"

namespace orvane {

QString dskChildForeignWindowText()
{
    return QStringLiteral("这一窗只能取自己的会话");
}

namespace {

// The text a launch JSON holds for the window id, written as encode() writes it.
QString childWindowNeedle(const QString &windowId)
{
    // For chat:4 this is "windowId":"chat:4" with the closing quote, so it does not match chat:42.
    // Dumping through Json gives the id the escaping a JSON text has.
    return QStringLiteral("\"windowId\":") + qs(Json(utf8(windowId)).dump());
}

// The channel's sender id decides whose conversation is asked for. A "windowId" that is not a
// string or names another window is refused, and a missing one is filled in, so a child reaches
// only its own.
QCoro::Task<Json> routeChildRequest(std::shared_ptr<DskChildHandlerSlot> slot, DskMethodCall call)
{
    Json arguments = std::move(call.arguments);
    if (arguments.is_object()) {
        const auto named = arguments.find("windowId");
        if (named != arguments.end() && (!named->is_string() || jsonText(*named) != call.senderWindowId))
            co_return dskChildRefusal(dskChildForeignWindowText());
        arguments["windowId"] = utf8(call.senderWindowId);
    }
    co_return co_await slot->dispatch(call.method, std::move(arguments));
}

QCoro::Task<void> askChildToClose(std::shared_ptr<DskWindowChannel> channel, qint64 hostId)
{
    co_await channel->call(hostId, kDskChildClose, Json());
}

} // namespace

DskChildWindows::DskChildWindows(std::shared_ptr<DskWindowHost> host, std::shared_ptr<DskChildHandlerSlot> slot,
                                 TimerSource &timers)
    : host_(std::move(host)), slot_(std::move(slot)), timers_(&timers),
      book_(std::make_shared<DskChildCloseBook>())
{
}

void DskChildWindows::wire(std::shared_ptr<DskChildWindows> children, DskWindowBridge::Hooks &hooks)
{
    hooks.openChild = [children](QString title, QString windowId) {
        return children->openChild(std::move(title), std::move(windowId));
    };
    hooks.closeChild = [children](QString windowId) { return children->closeChild(std::move(windowId)); };
}

// An exception gives an empty list, even after some matches, so callers take it as no live child.
QList<qint64> DskChildWindows::lookupChildren(const QString &windowId) const
{
    QList<qint64> found;
    try {
        const QString needle = childWindowNeedle(windowId);
        for (const DskHostWindow &window : host_->mainChannel()->otherWindows()) {
            if (window.arguments.contains(needle))
                found.append(window.id);
        }
    } catch (...) {
        return {};
    }
    return found;
}

std::optional<qint64> DskChildWindows::liveChild(const QString &windowId)
{
    const QList<qint64> found = lookupChildren(windowId);
    if (found.isEmpty()) {
        tracked_.remove(windowId);
        return std::nullopt;
    }
    tracked_.insert(windowId, found);
    return found.last();
}

QCoro::Task<void> DskChildWindows::openChild(QString title, QString windowId)
{
    // Keeps this object alive while the focus call is awaited.
    const std::shared_ptr<DskChildWindows> self = shared_from_this();
    if (const std::optional<qint64> live = liveChild(windowId)) {
        book_->reopen(windowId);
        // Noted outside the try block: a failed focus call falls through to show(), and if that
        // throws as well the window is forgotten and a new one is made.
        bool focused = false;
        try {
            co_await host_->mainChannel()->call(*live, kDskChildFocus, Json());
            focused = true;
        } catch (...) {
        }
        if (focused)
            co_return;
        try {
            host_->show(*live);
            co_return;
        } catch (...) {
            tracked_.remove(windowId);
        }
    }
    DskChildLaunch launch;
    launch.windowId = windowId;
    launch.title = title;
    book_->reopen(windowId);
    const qint64 created = host_->createWindow(launch.encode());
    tracked_[windowId].append(created);
    armMainHandler();
    host_->show(created);
}

// The handler is set once and holds the slot rather than this object, so whatever fills the slot
// later is reached without setting it again.
void DskChildWindows::armMainHandler()
{
    if (mainHandlerArmed_)
        return;
    mainHandlerArmed_ = true;
    host_->mainChannel()->setHandler([slot = slot_](DskMethodCall call) -> QCoro::Task<Json> {
        if (isDskChildRequest(call.method))
            return routeChildRequest(slot, std::move(call));
        throw DskMethodUnknown(call.method);
    });
}

DskChildHandle DskChildWindows::handleOf(qint64 hostId) const
{
    const std::shared_ptr<DskWindowChannel> channel = host_->mainChannel();
    return DskChildHandle{[host = host_, hostId] { host->hide(hostId); },
                          [channel, hostId] { return askChildToClose(channel, hostId); }};
}

QCoro::Task<void> DskChildWindows::closeChild(QString windowId)
{
    const std::shared_ptr<DskChildWindows> self = shared_from_this();
    // take() empties the tracked entry, so a second call yields no handles, while lookup asks the
    // host afresh each time.
    std::function<QList<DskChildHandle>()> takeKnown = [self, windowId] {
        return self->handlesOf(self->tracked_.take(windowId));
    };
    std::function<QList<DskChildHandle>()> lookup = [self, windowId] {
        return self->handlesOf(self->lookupChildren(windowId));
    };
    co_await dskShutdownChildren(book_, std::move(lookup), std::move(takeKnown), windowId, *timers_);
}

QList<DskChildHandle> DskChildWindows::handlesOf(const QList<qint64> &hostIds) const
{
    QList<DskChildHandle> handles;
    for (const qint64 id : hostIds)
        handles.append(handleOf(id));
    return handles;
}

} // namespace orvane
