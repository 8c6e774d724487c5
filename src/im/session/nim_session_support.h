#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <chrono>
#include <exception>
#include <functional>

namespace orvane {

class TimerSource;

// How long awaitAtMost waits.
inline constexpr std::chrono::milliseconds kNimBoundedWait{3000};

// Waits for the operation for at most 3 s. When the limit passes first, onTimeout runs (if
// given) and this returns while the operation goes on by itself; a failure of the operation
// is swallowed. Never fails.
QCoro::Task<void> awaitAtMost(QCoro::Task<void> operation, std::function<void()> onTimeout = {},
                              TimerSource *timers = nullptr);

// The IM service called the token invalid: the failure carries the SDK code 102302.
bool isInvalidNimToken(const std::exception_ptr &failure);
// An invalid token, or the SDK code 190002 (the SDK is signed out).
bool isNimTokenOutage(const std::exception_ptr &failure);
// "即时通讯暂时不可用，请点重试" for a token outage, the usual user text otherwise.
QString presentNimOutage(const std::exception_ptr &failure);
// A call made before the SDK was initialised or signed in: the SDK code 190001 or 190002, or
// the SDK's own words for it anywhere in the failure's text.
bool isNimNotReadyError(const std::exception_ptr &failure);

inline const QString kNimOutageText = QStringLiteral("即时通讯暂时不可用，请点重试");

// Whether the IM service answered a conversation sync with 403 (cloud conversations off);
// once set it stays set for the process, and the first note is logged.
class NimSyncStatus
{
public:
    static NimSyncStatus &instance();

    void note403();
    bool conversationSync403() const { return conversationSync403_; }

private:
    bool conversationSync403_ = false;
    bool logged403_ = false;
};

} // namespace orvane
