/*
 * Loads a cursor-paged list of notices for a view and copies the loaded ids into a process-wide
 * ledger. reload() and loadMore() set the flags, emit changed() and start the same fetch()
 * coroutine without awaiting it; fetch() writes the answer back into the members. On success the
 * items signal goes out first, then the ledger is replaced, then changed() is emitted, so a
 * listener on changed() finds items and ledger already in step.
 */
#include "notices/pages/ops_notice_list_state.h"

#include "core/api/radar_notice_feedback_api.h"
#include "core/transport/core_exception.h"
#include "core/transport/core_failures.h"
#include "notices/ops/ops_notice_ledger.h"

#include <QPointer>
#include <QSet>

namespace orvane {

QString opsNoticeFailureText(const std::exception_ptr &failure)
{
    const QString fallback = QStringLiteral("公告加载失败");
    try {
        std::rethrow_exception(failure);
    } catch (const CoreException &core) {
        const QString text = presentError(core);
        // A server failure can carry no text of its own; the fallback keeps the page from showing
        // an empty line.
        return text.isEmpty() ? fallback : text;
    } catch (...) {
        return fallback;
    }
}

OpsNoticeListState::OpsNoticeListState(std::shared_ptr<RadarNoticeFeedbackApi> client, QString token,
                                       QObject *parent)
    : QObject(parent), client_(std::move(client)), token_(std::move(token))
{
}

void OpsNoticeListState::reload()
{
    ++generation_;
    loading_ = true;
    // A next page still in flight is dropped by the generation check before it can clear this
    // flag, so it is cleared here. items_ is left alone: the old rows stay until a new first page
    // arrives, also when that load fails.
    loadingMore_ = false;
    error_.reset();
    cursor_.reset();
    hasMore_ = false;
    Q_EMIT changed();
    fetch(generation_, true, std::nullopt);
}

void OpsNoticeListState::loadMore()
{
    // Scrolling near the end calls this repeatedly; loadingMore_ lets one request through at a
    // time.
    if (!hasMore_ || !cursor_ || loading_ || loadingMore_)
        return;
    loadingMore_ = true;
    Q_EMIT changed();
    fetch(generation_, false, cursor_);
}

void OpsNoticeListState::scrolled(int offset, int maximum)
{
    // With a maximum of 1000, offset 840 leaves 160 and loads, 839 leaves 161 and does not. A list
    // too short to scroll gives 0 - 0 and asks as well.
    if (maximum - offset <= kOpsNoticePagingReach)
        loadMore();
}

QCoro::Task<void> OpsNoticeListState::fetch(int generation, bool reset, std::optional<qint64> cursor)
{
    // The list may be destroyed while the call is awaited, so everything after the await goes
    // through this guarded pointer.
    const QPointer<OpsNoticeListState> self(this);
    // The call keeps the client it started on, whatever becomes of this list.
    const std::shared_ptr<RadarNoticeFeedbackApi> client = client_;
    OpsNoticePage page;
    std::exception_ptr failure;
    try {
        if (!client)
            throw CoreException(0, QStringLiteral("公告加载失败"));
        page = co_await client->listNotices(token_, kOpsNoticePageSize, cursor);
    } catch (...) {
        failure = std::current_exception();
    }
    // A page closed, or a list loaded anew, before the answer: it changes nothing.
    if (!self || self->generation_ != generation)
        co_return;
    self->loading_ = false;
    self->loadingMore_ = false;
    if (failure) {
        // A failed next page leaves what is loaded; its text only shows where nothing is.
        self->error_ =
            reset || self->items_.isEmpty() ? opsNoticeFailureText(failure) : QStringLiteral("公告加载失败");
        Q_EMIT self->changed();
        co_return;
    }
    self->error_.reset();
    self->cursor_ = page.nextCursor;
    self->hasMore_ = page.nextCursor.has_value();
    if (reset) {
        self->items_ = page.items;
        Q_EMIT self->itemsReset();
    } else if (!page.items.isEmpty()) {
        // Taken before the append: 20 rows loaded and 5 arriving give first 20 and count 5.
        const int first = int(self->items_.size());
        self->items_.append(page.items);
        Q_EMIT self->itemsAppended(first, int(page.items.size()));
    }
    self->publishListed();
    Q_EMIT self->changed();
}

void OpsNoticeListState::publishListed()
{
    QSet<qint64> ids;
    ids.reserve(items_.size());
    for (const OpsNoticeSummary &item : items_)
        ids.insert(item.id);
    OpsNoticeLedger::instance().replaceListed(ids);
}

} // namespace orvane

#include "moc_ops_notice_list_state.cpp"
