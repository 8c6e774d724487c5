/*
 * Lets plain blocking benchmark code run a coroutine task and get its result. benchRun passes the
 * task to benchCapture, which leaves the value or the exception in a BenchOutcome that both share.
 */
#pragma once

#include <QCoro/QCoroTask>
#include <QEventLoop>
#include <QGuiApplication>
#include <exception>
#include <optional>

namespace orvane::media::bench {

inline void benchApp()
{
    static int argc = 1;
    static char name[] = "orvane_media_bench";
    static char *argv[] = {name, nullptr};
    // Must come before the application is built, which reads it; a platform set by the caller
    // wins.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication app(argc, argv);
}

template<typename T>
struct BenchOutcome
{
    std::optional<T> value;
    std::exception_ptr error;
    bool done = false;
    QEventLoop *loop = nullptr;
};

template<typename T>
QCoro::Task<void> benchCapture(QCoro::Task<T> task, BenchOutcome<T> *out)
{
    try {
        out->value = co_await std::move(task);
    } catch (...) {
        out->error = std::current_exception();
    }
    out->done = true;
    if (out->loop)
        out->loop->quit();
}

// Runs the task to its end in a local event loop; rethrows its failure.
template<typename T>
T benchRun(QCoro::Task<T> task)
{
    BenchOutcome<T> out;
    benchCapture<T>(std::move(task), &out);
    // A task that finished without suspending has already passed its quit, so starting the loop
    // then would wait forever.
    if (!out.done) {
        QEventLoop loop;
        out.loop = &loop;
        loop.exec();
    }
    if (out.error)
        std::rethrow_exception(out.error);
    return std::move(*out.value);
}

} // namespace orvane::media::bench
