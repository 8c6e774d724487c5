#pragma once

#include "core/base/time_source.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>

namespace orvane {

class CoreClient;

// The unread comments on the viewer's moments, as the product server counts them. One for the
// process: the navigation rail, the social rail and the moments pane all show and clear the same
// count, whichever of them the user looks at.
class MomentsCommentBadge final : public QObject
{
    Q_OBJECT

public:
    static MomentsCommentBadge &instance();

    int count() const { return count_; }
    bool bound() const { return bool(fetch_); }
    bool fetching() const { return busy_; }

    // Polls every 30 s on `timers` for the signed-in account until unbound; a second bind
    // replaces the account and restarts the period.
    void bind(std::shared_ptr<CoreClient> client, QString token, TimerSource &timers);
    void unbind();
    // One fetch, unless unbound or one is running.
    QCoro::Task<void> refresh();
    // The user looked at the comments: zero at once, then tell the server (a failure is
    // not undone: the next poll brings the server's count back).
    QCoro::Task<void> markSeen();

Q_SIGNALS:
    void countChanged(int count);

private:
    MomentsCommentBadge() = default;
    void set(int value);
    void tick();

    std::function<QCoro::Task<int>()> fetch_;
    std::function<QCoro::Task<void>()> clear_;
    std::unique_ptr<Timer> timer_;
    int count_ = 0;
    bool busy_ = false;
    quint64 generation_ = 0;
};

} // namespace orvane
