#include "core/async/one_shot.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QString>
#include <utility>
#include <vector>

namespace orvane {

struct OneShot::State
{
    OneShot::Resume resume;
    bool settled = false;
    bool abandoned = false;
    bool resumeQueued = false;
    std::exception_ptr error;
    std::vector<std::coroutine_handle<>> waiters;
};

OneShot::OneShot(Resume resume) : state_(std::make_shared<State>(State{resume})) {}

bool OneShot::settled() const { return state_->settled; }

std::exception_ptr OneShot::error() const { return state_->error; }

void OneShot::settle(std::exception_ptr error)
{
    const std::shared_ptr<State> held = state_; // a resumed waiter may drop this handle
    if (held->settled)
        return;
    held->settled = true;
    held->error = std::move(error);
    QCoreApplication *app = QCoreApplication::instance();
    if (held->resume == Resume::Inline || !app) { // without an application there is no loop to come back to
        resumeWaiters(held);
        return;
    }
    // Queued even with nobody waiting yet: whoever starts waiting before that turn (a caller
    // further up the emitter's stack) is resumed from the loop as well.
    held->resumeQueued = true;
    QMetaObject::invokeMethod(app, [held] { resumeWaiters(held); }, Qt::QueuedConnection);
}

void OneShot::abandon()
{
    if (state_->abandoned)
        return;
    const std::shared_ptr<State> held = state_; // a resumed waiter may drop the last other copy
    held->abandoned = true;
    held->settled = true;
    held->error = std::make_exception_ptr(AbandonedError(QStringLiteral("the wait was abandoned")));
    resumeWaiters(held);
}

void OneShot::resumeWaiters(const std::shared_ptr<State> &state)
{
    state->resumeQueued = false;
    // A resumed waiter may wait again or settle other shots: resume from a copy.
    const std::vector<std::coroutine_handle<>> waiting = std::exchange(state->waiters, {});
    for (std::coroutine_handle<> handle : waiting)
        handle.resume();
}

bool OneShot::Awaiter::await_ready() const noexcept { return state->settled && !state->resumeQueued; }

void OneShot::Awaiter::await_suspend(std::coroutine_handle<> handle) { state->waiters.push_back(handle); }

void OneShot::Awaiter::await_resume() const
{
    if (state->error && (rethrow || state->abandoned))
        std::rethrow_exception(state->error);
}

} // namespace orvane
