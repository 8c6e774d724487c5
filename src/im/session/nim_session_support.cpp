#include "im/session/nim_session_support.h"

#include "core/core_failures.h"
#include "core/deadline.h"
#include "core/debug_log.h"
#include "core/errors.h"

#include <QStringList>

namespace orvane {
namespace {

QString nimSupportLowerText(const std::exception_ptr &failure) { return failureText(failure).toLower(); }

// Lets the bounded wait tell its own time-out from a failure of the operation.
QCoro::Task<void> nimSupportSwallowing(QCoro::Task<void> operation)
{
    try {
        co_await std::move(operation);
    } catch (...) {
    }
}

} // namespace

QCoro::Task<void> awaitAtMost(QCoro::Task<void> operation, std::function<void()> onTimeout, TimerSource *timers)
{
    try {
        co_await withTimeout(nimSupportSwallowing(std::move(operation)), kNimBoundedWait, QString(),
                             timers ? *timers : systemTimers());
    } catch (const TimeoutException &) {
        if (onTimeout)
            onTimeout();
    }
}

bool isInvalidNimToken(const std::exception_ptr &failure)
{
    const QString text = nimSupportLowerText(failure);
    return text.contains(QStringLiteral("102302")) || text.contains(QStringLiteral("invalid token"));
}

bool isNimTokenOutage(const std::exception_ptr &failure)
{
    return isInvalidNimToken(failure) || nimSupportLowerText(failure).contains(QStringLiteral("190002"));
}

QString presentNimOutage(const std::exception_ptr &failure)
{
    return isNimTokenOutage(failure) ? kNimOutageText : presentError(failure);
}

bool isNimNotReadyError(const std::exception_ptr &failure)
{
    static const QStringList marks = {
        QStringLiteral("nim sdk not initialized"), QStringLiteral("sdk uninitialized"),
        QStringLiteral("sdk is uninitialized"),    QStringLiteral("client logout"),
        QStringLiteral("no logined"),
    };
    const QString text = nimSupportLowerText(failure);
    for (const QString &mark : marks) {
        if (text.contains(mark))
            return true;
    }
    return false;
}

NimSyncStatus &NimSyncStatus::instance()
{
    static NimSyncStatus status;
    return status;
}

void NimSyncStatus::note403()
{
    conversationSync403_ = true;
    if (logged403_)
        return;
    logged403_ = true;
    debugLog(QStringLiteral("云信会话同步 403，已降级到核心数据源"));
}

} // namespace orvane
