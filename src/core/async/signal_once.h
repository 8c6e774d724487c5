#pragma once

#include "core/async/one_shot.h"

#include <QCoro/QCoroTask>
#include <QMetaObject>
#include <QObject>
#include <QString>
#include <vector>

namespace orvane {

namespace async_detail {

// The connections of one signalOnce, cut when its frame ends however it ends.
class SignalLinks
{
public:
    SignalLinks() = default;
    SignalLinks(const SignalLinks &) = delete;
    SignalLinks &operator=(const SignalLinks &) = delete;
    ~SignalLinks()
    {
        for (const QMetaObject::Connection &link : links_)
            QObject::disconnect(link);
    }
    void add(QMetaObject::Connection link) { links_.push_back(std::move(link)); }

private:
    std::vector<QMetaObject::Connection> links_;
};

inline std::exception_ptr signalOnceGone(const char *who)
{
    return std::make_exception_ptr(AbandonedError(QStringLiteral("the %1 was destroyed before the signal").arg(QLatin1String(who))));
}

} // namespace async_detail

// Completes on the next emission of `signal` by `sender`, resumed from the event loop after
// the emitter has returned. Fails with AbandonedError when the sender or the context is
// destroyed first. Connected at the call (the task starts eagerly), so start the work that
// emits after calling this and await the task afterwards.
template<typename Sender, typename Signal>
QCoro::Task<void> signalOnce(const Sender *sender, Signal signal, const QObject *context)
{
    OneShot fired;
    async_detail::SignalLinks links;
    links.add(QObject::connect(sender, signal, context, [fired]() mutable { fired.settle(); }));
    links.add(QObject::connect(sender, &QObject::destroyed, context,
                               [fired]() mutable { fired.settle(async_detail::signalOnceGone("sender")); }));
    if (context != sender)
        links.add(QObject::connect(context, &QObject::destroyed,
                                   [fired]() mutable { fired.settle(async_detail::signalOnceGone("context")); }));
    co_await fired;
}

} // namespace orvane
