/*
 * Keeps the view state and the progress of the button's host action, and emits changed() when the
 * view state, busy or failed is updated.
 */
#include "lumet/lumet_lock_presenter.h"

#include "lumet/lumet_prompt_rules.h"

#include <QPointer>

namespace orvane {

LumetLockPresenter::LumetLockPresenter(QObject *parent) : QObject(parent) {}

void LumetLockPresenter::setViewState(const LumetViewState &state)
{
    // Compared before state_ is overwritten below, or the versions would be equal each time.
    const bool newVersion = state.version != state_.version;
    if (state == state_)
        return;
    state_ = state;
    if (newVersion)
        failed_ = false; // a failure belongs to the version it was for
    Q_EMIT changed();
}

QCoro::Task<void> LumetLockPresenter::press()
{
    if (busy_)
        co_return;
    busy_ = true;
    failed_ = false;
    Q_EMIT changed();
    const LumetPromptAction which = lumetLockAction(state_);
    // Retry has no action of its own and runs refresh. The copy keeps a running action independent
    // of a later setActions().
    const LumetAction action = which == LumetPromptAction::Install ? actions_.install : actions_.refresh;
    // The presenter can be destroyed while the action is awaited; the null check after it keeps
    // the coroutine from touching its members then.
    QPointer<LumetLockPresenter> self(this);
    const bool ok = co_await runHostAction(action, lumetActionLabel(which));
    if (!self)
        co_return;
    busy_ = false;
    failed_ = !ok;
    Q_EMIT changed();
}

} // namespace orvane

#include "moc_lumet_lock_presenter.cpp"
