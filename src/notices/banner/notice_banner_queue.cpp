/*
 * Keeps the shown notices in arrival order with a timer for each. An arrival appends its notice,
 * drops the oldest past the limit, starts the timer and reports once; the timer or a caller later
 * dismisses by id, which reports again.
 */
#include "notices/banner/notice_banner_queue.h"

#include <algorithm>

namespace orvane {

std::chrono::milliseconds noticeBannerShownFor(NoticeKind kind)
{
    using namespace std::chrono_literals;
    return kind == NoticeKind::broadcast ? 12s : 8s;
}

NoticeBannerQueue::NoticeBannerQueue(TimerSource &timers, std::function<void()> changed)
    : timerSource_(timers), changed_(std::move(changed))
{
}

// The timers go with the queue, so none fires into it afterwards.
NoticeBannerQueue::~NoticeBannerQueue() = default;

bool NoticeBannerQueue::arrive(const NoticeEvent &event)
{
    // Timers retired since the last arrival are destroyed here, even when this event is then
    // refused.
    spent_.clear();
    if (event.opsNoticeId || shows(event.id))
        return false;
    events_.append(event);
    while (events_.size() > kMaxShown) {
        // The id is copied out because the event goes with takeFirst. With A, B and C shown, D
        // pushes out A and retires A's timer.
        const QString oldest = events_.takeFirst().id;
        stopTimer(oldest);
    }
    stopTimer(event.id);
    const QString id = event.id;
    std::unique_ptr<Timer> timer = timerSource_.createTimer([this, id] { dismiss(id); });
    timer->start(noticeBannerShownFor(event.kind));
    timers_[id] = std::move(timer);
    notify();
    return true;
}

void NoticeBannerQueue::dismiss(const QString &id)
{
    // The id may belong to the callback of the timer being stopped, so that timer has to outlive
    // this call.
    stopTimer(id);
    if (events_.removeIf([&id](const NoticeEvent &event) { return event.id == id; }) > 0)
        notify();
}

bool NoticeBannerQueue::shows(const QString &id) const
{
    return std::any_of(events_.begin(), events_.end(), [&id](const NoticeEvent &event) { return event.id == id; });
}

bool NoticeBannerQueue::timing(const QString &id) const
{
    const auto it = timers_.find(id);
    return it != timers_.end() && it->second->isActive();
}

void NoticeBannerQueue::stopTimer(const QString &id)
{
    const auto it = timers_.find(id);
    if (it == timers_.end())
        return;
    it->second->stop();
    spent_.push_back(std::move(it->second));
    timers_.erase(it);
}

void NoticeBannerQueue::notify()
{
    if (changed_)
        changed_();
}

} // namespace orvane
