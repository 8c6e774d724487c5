#pragma once

#include "desktop/window/dsk_window_bridge.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QMap>
#include <QString>
#include <memory>

namespace orvane {

class DskChildCloseBook;
class DskChildHandlerSlot;
class DskWindowHost;
class TimerSource;
struct DskChildHandle;

// The main side of the child chat windows: opens, finds, focuses and closes them through the
// window host, and answers their requests through the handler slot. A request is answered
// for the window id its channel end was launched with, never for one its payload names.
class DskChildWindows : public std::enable_shared_from_this<DskChildWindows>
{
public:
    DskChildWindows(std::shared_ptr<DskWindowHost> host, std::shared_ptr<DskChildHandlerSlot> slot,
                    TimerSource &timers);

    // Focuses the child of the id when one is open, else launches it.
    QCoro::Task<void> openChild(QString title, QString windowId);
    // Closes the id's children once, waiting at most 500 ms per child for its answer.
    QCoro::Task<void> closeChild(QString windowId);

    // The host's ids of the windows tracked for a window id.
    QList<qint64> tracked(const QString &windowId) const { return tracked_.value(windowId); }
    DskWindowHost &host() const { return *host_; }

    // Hands the window bridge's child hooks to this object.
    static void wire(std::shared_ptr<DskChildWindows> children, DskWindowBridge::Hooks &hooks);

private:
    // The host's windows (not the main one) launched for the window id; none when the
    // listing fails.
    QList<qint64> lookupChildren(const QString &windowId) const;
    std::optional<qint64> liveChild(const QString &windowId);
    DskChildHandle handleOf(qint64 hostId) const;
    QList<DskChildHandle> handlesOf(const QList<qint64> &hostIds) const;
    void armMainHandler();

    std::shared_ptr<DskWindowHost> host_;
    std::shared_ptr<DskChildHandlerSlot> slot_;
    TimerSource *timers_;
    std::shared_ptr<DskChildCloseBook> book_;
    QMap<QString, QList<qint64>> tracked_;
    bool mainHandlerArmed_ = false;
};

// The refusal of a payload that names another window than the one asking.
QString dskChildForeignWindowText();

} // namespace orvane
