#pragma once

#include "desktop/ports/dsk_port_records.h"

#include <QCoro/QCoroTask>
#include <QMap>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QObject;

namespace orvane {

inline const QString kDskMainWindowId = QStringLiteral("main");

// The window port. This base is the in-memory substitute: it records every call as a short
// text in its log and keeps the bookkeeping (remembered frames, child windows opened through
// it, frame listeners) that the live port keeps too.
class DskWindowMemory
{
public:
    virtual ~DskWindowMemory() = default;

    virtual QCoro::Task<void> attach();
    // A child id already open is only focused ("focus:<id>").
    virtual QCoro::Task<void> open(QString windowId = kDskMainWindowId, QString title = {});
    virtual QCoro::Task<void> close(QString windowId = kDskMainWindowId);
    // Closes every child window opened through this port, one after another.
    QCoro::Task<void> closeChildren();

    virtual void minimize();
    virtual void toggleMaximize();
    virtual void resize(DskResizeEdge edge);
    virtual void drag();
    virtual void quit();
    virtual bool isMaximized() const { return maximized_; }
    // What a close the window system asks for (its close button, Alt+F4) does: the window
    // chrome hides to the tray through it, as the caption's close does. Without one the live
    // port only hides the window.
    void setSystemCloseHandler(std::function<void()> handler) { systemClose_ = std::move(handler); }

    // Keeps the frame (raised to the minimum) as the main window's.
    virtual QCoro::Task<void> remember(DskWindowFrame frame);
    std::optional<DskWindowFrame> recall() const;

    // Runs the listener on every frame change until its owner is destroyed.
    void listenFrame(QObject *owner, std::function<void()> listener);
    void emitFrame();
    std::size_t frameListenerCount() const { return listeners_->size(); }

    QStringList callLog() const { return log_; }
    QStringList openChildren() const { return children_; }

protected:
    void log(const QString &entry) { log_.append(entry); }
    // The base's bookkeeping of open(); true when a child id was already open.
    bool noteOpen(const QString &windowId);
    void noteClose(const QString &windowId);
    void keepFrame(const DskWindowFrame &frame);
    const std::function<void()> &systemCloseHandler() const { return systemClose_; }

private:
    QStringList log_;
    QMap<QString, DskWindowFrame> frames_;
    QStringList children_; // in the order they were opened
    struct FrameListener
    {
        quint64 id = 0;
        QPointer<QObject> owner;
        std::function<void()> run;
    };
    // Shared with the owners' destruction hooks, which may outlive this port.
    std::shared_ptr<std::vector<FrameListener>> listeners_ = std::make_shared<std::vector<FrameListener>>();
    quint64 nextListener_ = 0;
    bool maximized_ = false;
    std::function<void()> systemClose_;
};

// The window port of the in-memory bundle.
using DskNoopWindowService = DskWindowMemory;

} // namespace orvane
