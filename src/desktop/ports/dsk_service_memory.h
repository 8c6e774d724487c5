#pragma once

#include "desktop/ports/dsk_port_records.h"
#include "desktop/shortcuts/dsk_shortcuts.h"
#include "media/files/picked_local_file.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>
#include <optional>

class QWidget;

namespace orvane {

// The in-memory bases of the other ports: each records what it was asked to do; the live
// subclasses record into the same state and then do the platform work.

// Shortcut port: the bindings the desktop shell installs while it is shown. Nothing is
// registered with the operating system.
class DskShortcutMemory
{
public:
    QMap<DskShortcutId, DskShortcutBinding> bindings;
};
using DskNoopShortcutService = DskShortcutMemory;

// Drop port: reports files dropped on the content it hosts.
class IDropService : public QObject
{
    Q_OBJECT
public:
    // Wraps the content so that files dropped on it are reported; the label names the drop
    // target. The caller owns what it gets back.
    virtual QWidget *host(QWidget *content, const QString &label) = 0;
    virtual void dispose() = 0;

Q_SIGNALS:
    void dropped(const orvane::DskDrop &drop);
};

// Nothing in memory is ever dropped on: the content comes back unchanged.
class DskNoopDropService final : public IDropService
{
    Q_OBJECT
public:
    QWidget *host(QWidget *content, const QString &label) override;
    void dispose() override {}
};

// Tray port.
class DskTrayMemory : public QObject
{
    Q_OBJECT
public:
    virtual QCoro::Task<void> start();
    virtual void showMain();
    virtual void hideMain();
    // Broadcasts the action to the listeners of actionRaised, unless the stream is closed.
    void emitTray(DskTrayAction action);
    void closeActions() { actionsClosed_ = true; }

    QStringList callLog() const { return log_; }

Q_SIGNALS:
    void actionRaised(orvane::DskTrayAction action);

protected:
    void log(const QString &entry) { log_.append(entry); }

private:
    QStringList log_;
    bool actionsClosed_ = false;
};
using DskNoopTrayService = DskTrayMemory;

// Notification port; the base shows nothing.
class DskNotificationMemory
{
public:
    virtual ~DskNotificationMemory() = default;
    virtual QCoro::Task<void> show(DskNotice notice);
};

// File-picker port; the base counts the call and picks nothing.
class DskFilePickerMemory
{
public:
    virtual ~DskFilePickerMemory() = default;
    virtual QCoro::Task<QList<DskPickedFile>> pick(bool allowMultiple = true);
    // One file of the accept text's types ("image/png,.png"); none when nothing was picked.
    virtual QCoro::Task<std::optional<PickedLocalFile>> pickOne(std::optional<QString> accept);
    int pickCount() const { return picks_; }

protected:
    void countPick() { ++picks_; }

private:
    int picks_ = 0;
};
using DskNoopFilePickerService = DskFilePickerMemory;

// Single-instance port: true the first time in this engine, false afterwards.
class DskSingleInstanceMemory
{
public:
    virtual ~DskSingleInstanceMemory() = default;
    virtual QCoro::Task<bool> acquire();
    bool held() const { return held_; }
    QStringList callLog() const { return log_; }

protected:
    // Logs the call and takes the engine's flag; true when it was free.
    bool takeFlag();
    // Gives the flag back: what it stood for could not be had.
    void dropFlag() { held_ = false; }

private:
    QStringList log_;
    bool held_ = false;
};
using DskNoopSingleInstance = DskSingleInstanceMemory;

} // namespace orvane
