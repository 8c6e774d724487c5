/*
 * Keeps one subscription per watch and hands out two process-wide watches, one for team clearing
 * and one for memory wipes. A subscriber has to be set before install() has any effect; a
 * subscriber that throws is logged under the watch's own prefix and does not reach the caller.
 */
#include "core/base/notice_watch.h"

#include "core/base/debug_log.h"
#include "core/transport/errors.h"

namespace orvane {

NoticeWatch::NoticeWatch(QString failurePrefix) : failurePrefix_(std::move(failurePrefix)) {}

// Does not touch a subscription already in place: once installed_ is true, install() returns
// before it looks at the new subscriber.
void NoticeWatch::setSubscriber(Subscriber subscriber) { subscriber_ = std::move(subscriber); }

void NoticeWatch::install()
{
    // Without a subscriber nothing can listen yet: stay unset so that a later call installs it.
    if (installed_ || !subscriber_)
        return;
    if (auto cancel = std::exchange(cancel_, {}))
        cancel();
    try {
        cancel_ = subscriber_();
        // Reached only when the subscriber returned. After a throw the flag stays false, so the
        // next install() tries again.
        installed_ = true;
    } catch (...) {
        debugLog(failurePrefix_ + failureText(std::current_exception()));
    }
}

NoticeWatch &teamClearNoticeWatch()
{
    static NoticeWatch watch(QStringLiteral("群清空通知监听未挂上: "));
    return watch;
}

NoticeWatch &memoryWipeNoticeWatch()
{
    static NoticeWatch watch(QStringLiteral("群记忆销毁监听未挂上: "));
    return watch;
}

void installTeamClearNoticeWatch() { teamClearNoticeWatch().install(); }

void installMemoryWipeWatch() { memoryWipeNoticeWatch().install(); }

} // namespace orvane
