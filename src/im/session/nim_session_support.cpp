#include "im/session/nim_session_support.h"

#include "core/async/deadline.h"
#include "core/transport/core_failures.h"
#include "core/base/debug_log.h"
#include "core/transport/errors.h"
#include "im/session/nim_result_error.h"
#include "imsdk/nim_codes.h"

#include <QStringList>

namespace orvane {
namespace {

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
    return nimFailureCode(failure) == nimcode::kInvalidToken;
}

bool isNimTokenOutage(const std::exception_ptr &failure)
{
    const std::optional<int> code = nimFailureCode(failure);
    return code == nimcode::kInvalidToken || code == nimcode::kNotLoggedIn;
}

QString presentNimOutage(const std::exception_ptr &failure)
{
    return isNimTokenOutage(failure) ? kNimOutageText : presentError(failure);
}

// The one rule here that reads text: besides its codes, the SDK says it is not ready in words
// of its own under other codes, and steps that pass its details on carry those words inside
// their own texts. The words come from the SDK, never from this program.
bool isNimNotReadyError(const std::exception_ptr &failure)
{
    const std::optional<int> code = nimFailureCode(failure);
    if (code == nimcode::kNotInitialized || code == nimcode::kNotLoggedIn)
        return true;
    static const QStringList marks = {
        QStringLiteral("nim sdk not initialized"), QStringLiteral("sdk uninitialized"),
        QStringLiteral("sdk is uninitialized"),    QStringLiteral("client logout"),
        QStringLiteral("no logined"),
    };
    const QString text = failureText(failure).toLower();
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
