/*
 * Holds the current handler for child requests and turns a missing or throwing one into a refusal,
 * so a child still gets an answer.
 */
#include "desktop/child/dsk_child_slot.h"

#include "desktop/child/dsk_child_serve.h"

namespace orvane {

quint64 DskChildHandlerSlot::fill(Handler handler)
{
    handler_ = std::move(handler);
    return ++token_;
}

void DskChildHandlerSlot::clear(quint64 token)
{
    // After fills with tokens 1 and 2, a late clear(1) leaves the second handler in place.
    if (token == token_)
        handler_ = {};
}

QCoro::Task<Json> DskChildHandlerSlot::dispatch(QString method, Json arguments)
{
    if (!handler_)
        co_return dskChildRefusal(QStringLiteral("主窗还没有接上独立窗"));
    const Handler handler = handler_; // the slot may be emptied while this runs
    try {
        QCoro::Task<Json> answering = handler(std::move(method), std::move(arguments));
        Json answer = co_await std::move(answering);
        co_return answer;
    } catch (...) {
    }
    co_return dskChildRefusal(QStringLiteral("主窗没有完成这次请求"));
}

} // namespace orvane
