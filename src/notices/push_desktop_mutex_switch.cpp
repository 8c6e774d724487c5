/*
 * Keeps the state of one on/off switch: start() reads it through a port, change() writes it
 * through the port or the server. Both note generation_ before they await and compare it
 * afterwards. The shown value moves after a side has accepted it, not when the user asks.
 */
#include "notices/push_desktop_mutex_switch.h"

#include "core/api/core_client.h"

#include <QPointer>

namespace orvane {

PushDesktopMutexSwitch::PushDesktopMutexSwitch(PushDesktopMutexSwitchDeps deps, QObject *parent)
    : QObject(parent), deps_(std::move(deps))
{
}

std::shared_ptr<PushDesktopMutexPort> PushDesktopMutexSwitch::port() const
{
    // The factory may be unset or return null. The port made below then throws on each call, so
    // start() leaves the switch off and change() goes on to the server.
    if (deps_.port)
        if (std::shared_ptr<PushDesktopMutexPort> made = deps_.port())
            return made;
    // Without an IM session the SDK's side simply refuses.
    return std::make_shared<NimPushDesktopMutexPort>(nullptr);
}

QCoro::Task<void> PushDesktopMutexSwitch::start()
{
    if (started_ || !visible())
        co_return;
    // Set before the await, so a second start() during the read returns at once. A failed read
    // does not clear it and is not retried.
    started_ = true;
    QPointer<PushDesktopMutexSwitch> self(this);
    const int asked = generation_;
    const std::shared_ptr<PushDesktopMutexPort> reader = port();
    bool need = false;
    try {
        need = co_await reader->getNeed();
    } catch (const std::exception &) {
        // Unknown: the switch stays off.
        co_return;
    }
    // If the read began at generation 0 and a change raised it to 1 meanwhile, the late answer is
    // ignored.
    if (!self || self->generation_ != asked || self->value_ == need)
        co_return;
    self->value_ = need;
    Q_EMIT self->changed();
}

QCoro::Task<std::optional<PushMutexPath>> PushDesktopMutexSwitch::change(bool value)
{
    if (!visible())
        co_return std::nullopt;
    QPointer<PushDesktopMutexSwitch> self(this);
    const int asked = ++generation_;
    PushMutexFallback fallback;
    // Captures copies, not this, because the switch may be gone by the time the fallback runs.
    if (deps_.core)
        fallback = [core = deps_.core, token = deps_.token, value] { return core->setPushDesktopOnline(token, value); };
    std::optional<PushMutexPath> path;
    try {
        path = (co_await applyPushDesktopMutex(value, port(), std::move(fallback))).path;
    } catch (const std::exception &) {
        // Neither side took it: the old value stays, silently.
    }
    if (!self || self->generation_ != asked)
        co_return path;
    if (path)
        self->value_ = value;
    Q_EMIT self->changed();
    co_return path;
}

} // namespace orvane

#include "moc_push_desktop_mutex_switch.cpp"
