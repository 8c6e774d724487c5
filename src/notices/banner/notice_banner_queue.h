#pragma once

#include "core/base/time_source.h"
#include "notices/notice_event.h"

#include <QList>
#include <QString>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace orvane {

// How long a notice stays in the banner unless closed: a broadcast is read by everyone and
// gets longer than a custom notice.
std::chrono::milliseconds noticeBannerShownFor(NoticeKind kind);

// What the notice banner shows: the latest few notices, oldest first, each leaving when its
// time is up or when it is closed. Operations notices are not kept here: they have a dialog
// of their own.
class NoticeBannerQueue
{
public:
    static constexpr int kMaxShown = 3;

    // `changed` runs after every change of what is shown, also when a time runs out.
    explicit NoticeBannerQueue(TimerSource &timers, std::function<void()> changed = {});
    ~NoticeBannerQueue();
    NoticeBannerQueue(const NoticeBannerQueue &) = delete;
    NoticeBannerQueue &operator=(const NoticeBannerQueue &) = delete;

    // Shows the event unless it is an operations notice or already shown (whose time then
    // runs on unchanged); the oldest goes when more than kMaxShown would be shown. True when
    // it was taken.
    bool arrive(const NoticeEvent &event);
    // Removes every shown notice with the id and stops its time.
    void dismiss(const QString &id);

    const QList<NoticeEvent> &events() const { return events_; }
    bool shows(const QString &id) const;
    // Whether a notice's time is running (a test's view of the timers).
    bool timing(const QString &id) const;

private:
    void stopTimer(const QString &id);
    void notify();

    TimerSource &timerSource_;
    std::function<void()> changed_;
    QList<NoticeEvent> events_;
    std::map<QString, std::unique_ptr<Timer>> timers_;
    // Timers whose time ran out: the one firing is still inside its own callback, so it is kept
    // until the next arrival rather than destroyed under its caller.
    std::vector<std::unique_ptr<Timer>> spent_;
};

} // namespace orvane
