#pragma once

#include <QString>
#include <functional>

namespace orvane {

// A listener on an IM notification stream that is installed once per process. The
// subsystem that handles the notifications provides the subscriber; install() may be
// called any number of times and subscribes only while no subscription is in place.
class NoticeWatch
{
public:
    // Subscribes and returns the function that cancels the subscription; may throw.
    using Subscriber = std::function<std::function<void()>()>;

    explicit NoticeWatch(QString failurePrefix);

    void setSubscriber(Subscriber subscriber);
    void install();
    bool installed() const { return installed_; }

private:
    QString failurePrefix_;
    Subscriber subscriber_;
    std::function<void()> cancel_;
    bool installed_ = false;
};

NoticeWatch &teamClearNoticeWatch();
NoticeWatch &memoryWipeNoticeWatch();

void installTeamClearNoticeWatch();
void installMemoryWipeWatch();

} // namespace orvane
