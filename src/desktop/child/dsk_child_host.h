#pragma once

#include "core/transport/errors.h"
#include "core/base/json.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class QWidget;

namespace orvane {

// A method call as the receiving window sees it. The sender's window id is the one its
// channel end was launched with, not anything the payload claims.
struct DskMethodCall
{
    QString method;
    Json arguments;
    QString senderWindowId;
};
using DskMethodHandler = std::function<QCoro::Task<Json>(DskMethodCall call)>;

// The window asked is gone, has no handler yet, or the host itself is gone.
class DskChannelGone : public Failure
{
public:
    using Failure::Failure;
};

// The window asked does not handle that method.
class DskMethodUnknown : public Failure
{
public:
    using Failure::Failure;
};

// A window of the host as a listing shows it: the host's id and the arguments it was
// launched with (empty for the main window).
struct DskHostWindow
{
    qint64 id = 0;
    QString arguments;
};

namespace child_detail {
struct HostState;
}

// One window's end of the method channel. Calls are delivered on a later turn of the event
// loop and answered on a later turn again, as between separate engines; the end knows
// nothing of the other windows' objects.
class DskWindowChannel
{
public:
    qint64 hostId() const { return hostId_; }
    // The window id it was launched with; "main" for the main window.
    const QString &windowId() const { return windowId_; }

    void setHandler(DskMethodHandler handler) { handler_ = std::move(handler); }
    bool hasHandler() const { return bool(handler_); }

    // The host's other windows, by id; fails with DskChannelGone once the host is gone.
    QList<DskHostWindow> otherWindows() const;
    // Fails with DskChannelGone, DskMethodUnknown or the handler's own failure.
    QCoro::Task<Json> call(qint64 target, QString method, Json arguments);

    DskWindowChannel(std::weak_ptr<child_detail::HostState> host, qint64 hostId, QString windowId);

private:
    friend struct child_detail::HostState;

    std::weak_ptr<child_detail::HostState> host_;
    qint64 hostId_;
    QString windowId_;
    DskMethodHandler handler_;
};

// The multi-window host: child windows live in this process as top-level windows, each
// built by the child engine over nothing but its command line and its channel end.
class DskWindowHost
{
public:
    // Builds a child window, hidden, for a command line ("multi_window", the host's id, the
    // launch JSON when there is one). The host owns the window from then on; null: no window.
    using ChildEngine = std::function<QWidget *(QStringList arguments, std::shared_ptr<DskWindowChannel> channel)>;

    explicit DskWindowHost(ChildEngine engine);
    ~DskWindowHost();
    DskWindowHost(const DskWindowHost &) = delete;
    DskWindowHost &operator=(const DskWindowHost &) = delete;

    static constexpr qint64 kMainId = 0;

    std::shared_ptr<DskWindowChannel> mainChannel() const;
    // Every window, the main window first, then the children in the order they were made.
    QList<DskHostWindow> windows() const;
    // The new window's id; fails with DskChannelGone when the engine made none.
    qint64 createWindow(const QString &arguments);
    // Both fail with DskChannelGone for a window that is gone.
    void show(qint64 id);
    void hide(qint64 id);
    QWidget *window(qint64 id) const;

private:
    std::shared_ptr<child_detail::HostState> state_;
};

} // namespace orvane
