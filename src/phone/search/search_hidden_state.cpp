/*
 * Holds back a search until typing pauses, runs it, and keeps the snapshot to show. An edit
 * restarts the timer, which hands the stored query to a coroutine; submitting skips the wait. Both
 * paths meet in that coroutine, whose sequence number and query comparison drop results that come
 * too late.
 */
#include "phone/search/search_hidden_state.h"

#include "core/base/time_source.h"

#include <QPointer>

namespace orvane {

SearchHiddenState::SearchHiddenState(HiddenSearchRun runner, TimerSource &timers, QObject *parent)
    : QObject(parent), run_(std::move(runner))
{
    debounce_ = timers.createTimer([this] { run(pending_); });
}

SearchHiddenState::~SearchHiddenState() = default;

bool SearchHiddenState::debouncing() const { return debounce_->isActive(); }

SearchSnapshot SearchHiddenState::fallbackSnapshot()
{
    SearchSnapshot snapshot;
    snapshot.cloudApplicable = true;
    snapshot.cloudUnavailable = true;
    return snapshot;
}

void SearchHiddenState::clear()
{
    loading_ = false;
    snapshot_.reset();
    ++snapshotVersion_;
}

void SearchHiddenState::onChanged(const QString &text)
{
    text_ = text;
    debounce_->stop();
    if (query().isEmpty()) {
        clear();
    } else {
        pending_ = query();
        debounce_->start(kDebounce);
    }
    Q_EMIT changed();
}

void SearchHiddenState::submit(const QString &text)
{
    text_ = text;
    debounce_->stop();
    if (query().isEmpty()) {
        clear();
        Q_EMIT changed();
        return;
    }
    run(query());
}

QCoro::Task<void> SearchHiddenState::run(QString query)
{
    QPointer<SearchHiddenState> self(this);
    const int seq = ++runSeq_;
    loading_ = true;
    Q_EMIT changed();
    SearchSnapshot result;
    try {
        result = co_await run_(query);
    } catch (...) {
        result = fallbackSnapshot();
    }
    // The object is tested first because the other two tests read its members. For example, run 1
    // searches "ab" and run 2 "abc": when run 1 answers, its seq 1 differs from runSeq_ 2 and the
    // result is dropped.
    if (!self || seq != runSeq_ || this->query() != query)
        co_return;
    loading_ = false;
    snapshot_ = std::move(result);
    ++snapshotVersion_;
    Q_EMIT changed();
}

} // namespace orvane

#include "moc_search_hidden_state.cpp"
