#pragma once

#include "notices/push_desktop_mutex.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>

namespace orvane {

class CoreClient;

struct PushDesktopMutexSwitchDeps
{
    QString token; // the session token; empty: the switch is not offered
    // A new port over the IM SDK for each use.
    std::function<std::shared_ptr<PushDesktopMutexPort>()> port;
    // The product server, which takes the change when the IM SDK refuses it.
    std::shared_ptr<CoreClient> core;
};

// The "桌面在线时手机仍接收推送" switch: offered only with a session, off until the IM SDK says
// otherwise, and showing a new value only once one side took it. Answers that arrive after
// the switch is gone are dropped; a newer change wins over an older read or change.
class PushDesktopMutexSwitch final : public QObject
{
    Q_OBJECT
public:
    static inline const QString kKey = QStringLiteral("settingsPushDesktopMutex");
    static inline const QString kTitle = QStringLiteral("桌面在线时手机仍接收推送");

    explicit PushDesktopMutexSwitch(PushDesktopMutexSwitchDeps deps, QObject *parent = nullptr);

    bool visible() const { return !deps_.token.isEmpty(); }
    bool value() const { return value_; }

    // Reads the current value once; a failed read leaves the switch off. Nothing without a
    // session.
    QCoro::Task<void> start();
    // Applies `value` through the IM SDK, else the server; on failure the switch keeps its
    // old value and nothing is said. Answers where the change went, none when it failed or
    // the switch went first.
    QCoro::Task<std::optional<PushMutexPath>> change(bool value);

Q_SIGNALS:
    // The value changed, or stayed after a failed change (a view that moved goes back).
    void changed();

private:
    std::shared_ptr<PushDesktopMutexPort> port() const;

    PushDesktopMutexSwitchDeps deps_;
    bool value_ = false;
    bool started_ = false;
    // Bumped by each change; an answer of an older step is not shown.
    int generation_ = 0;
};

} // namespace orvane
