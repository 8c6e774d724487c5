#pragma once

#include <QCoro/QCoroTask>
#include <QEventLoop>
#include <QTimer>
#include <chrono>
#include <exception>
#include <optional>
#include <stdexcept>

namespace orvane::test {

class TaskDidNotFinish : public std::runtime_error
{
public:
    TaskDidNotFinish() : std::runtime_error("the task did not finish within its bound") {}
};

namespace detail {
template<typename T>
struct TaskOutcome
{
    std::optional<std::conditional_t<std::is_void_v<T>, bool, T>> value;
    std::exception_ptr error;
    bool done = false;
    QEventLoop *loop = nullptr;
};

template<typename T>
QCoro::Task<void> capture(QCoro::Task<T> task, std::shared_ptr<TaskOutcome<T>> out)
{
    try {
        if constexpr (std::is_void_v<T>) {
            co_await std::move(task);
            out->value = true;
        } else {
            out->value = co_await std::move(task);
        }
    } catch (...) {
        out->error = std::current_exception();
    }
    out->done = true;
    if (out->loop)
        out->loop->quit();
}
} // namespace detail

// Runs the task to completion in a local event loop and returns its result, rethrowing its
// failure here (QCoro's own waitFor loses it). The bound guards against a hung test only.
template<typename T>
T runTask(QCoro::Task<T> task, std::chrono::milliseconds bound = std::chrono::seconds(10))
{
    auto out = std::make_shared<detail::TaskOutcome<T>>();
    detail::capture<T>(std::move(task), out);
    if (!out->done) {
        QEventLoop loop;
        out->loop = &loop;
        QTimer::singleShot(bound, &loop, &QEventLoop::quit);
        loop.exec();
        out->loop = nullptr;
    }
    if (!out->done)
        throw TaskDidNotFinish();
    if (out->error)
        std::rethrow_exception(out->error);
    if constexpr (!std::is_void_v<T>)
        return std::move(*out->value);
}

// Starts the task and lets it run on; the caller checks its outcome later with the handle.
template<typename T>
class Started
{
public:
    explicit Started(QCoro::Task<T> task) : out_(std::make_shared<detail::TaskOutcome<T>>())
    {
        detail::capture<T>(std::move(task), out_);
    }
    bool done() const { return out_->done; }
    std::exception_ptr error() const { return out_->error; }
    const auto &value() const { return out_->value; }
    // Spins the event loop until the task is done or the bound passes.
    bool waitDone(std::chrono::milliseconds bound = std::chrono::seconds(10))
    {
        if (out_->done)
            return true;
        QEventLoop loop;
        out_->loop = &loop;
        QTimer::singleShot(bound, &loop, &QEventLoop::quit);
        loop.exec();
        out_->loop = nullptr;
        return out_->done;
    }

private:
    std::shared_ptr<detail::TaskOutcome<T>> out_;
};

// Spins the event loop until the condition holds or the bound passes.
template<typename Condition>
bool spinUntil(Condition condition, std::chrono::milliseconds bound = std::chrono::seconds(10))
{
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (condition())
            loop.quit();
    });
    QTimer::singleShot(bound, &loop, &QEventLoop::quit);
    if (condition())
        return true;
    poll.start(1);
    loop.exec();
    return condition();
}

} // namespace orvane::test
