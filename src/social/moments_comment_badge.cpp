#include "social/moments_comment_badge.h"

#include "core/api/core_client.h"

#include <QPointer>
#include <chrono>

namespace orvane {
namespace {

constexpr std::chrono::milliseconds kMomentsBadgePoll{30'000};

QCoro::Task<int> momentsBadgeFetch(std::shared_ptr<CoreClient> client, QString token)
{
    auto call = client->momentsCommentUnread(token);
    co_return co_await call;
}

QCoro::Task<void> momentsBadgeClear(std::shared_ptr<CoreClient> client, QString token)
{
    auto call = client->momentsCommentUnreadClear(token);
    co_await call;
}

} // namespace

MomentsCommentBadge &MomentsCommentBadge::instance()
{
    static MomentsCommentBadge *badge = new MomentsCommentBadge; // lives as long as the process
    return *badge;
}

void MomentsCommentBadge::bind(std::shared_ptr<CoreClient> client, QString token, TimerSource &timers)
{
    ++generation_;
    fetch_ = [client, token] { return momentsBadgeFetch(client, token); };
    clear_ = [client, token] { return momentsBadgeClear(client, token); };
    timer_ = timers.createTimer([this] { tick(); });
    timer_->start(kMomentsBadgePoll);
    refresh();
}

void MomentsCommentBadge::tick()
{
    if (timer_)
        timer_->start(kMomentsBadgePoll);
    refresh();
}

void MomentsCommentBadge::unbind()
{
    ++generation_;
    timer_.reset();
    fetch_ = nullptr;
    clear_ = nullptr;
    set(0);
}

QCoro::Task<void> MomentsCommentBadge::refresh()
{
    if (!fetch_ || busy_)
        co_return;
    busy_ = true;
    const quint64 generation = generation_;
    auto fetch = fetch_;
    try {
        auto call = fetch();
        const int value = co_await call;
        if (generation == generation_)
            set(value);
    } catch (...) {
        // The count stays as it was until the next poll.
    }
    busy_ = false;
}

QCoro::Task<void> MomentsCommentBadge::markSeen()
{
    ++generation_;
    set(0);
    if (!clear_)
        co_return;
    auto clear = clear_;
    try {
        auto call = clear();
        co_await call;
    } catch (...) {
    }
}

void MomentsCommentBadge::set(int value)
{
    value = std::max(0, value);
    if (value == count_)
        return;
    count_ = value;
    Q_EMIT countChanged(count_);
}

} // namespace orvane

#include "moc_moments_comment_badge.cpp"
