/*
 * Loads one notice through a coroutine and keeps the outcome as either a detail or an error text.
 * Each load() raises a generation number and announces the loading state; fetch() carries that
 * number and publishes its result through changed() only while it is still the current one.
 * Marking as read goes straight to the process's ledger and does not depend on the load.
 */
#include "notices/pages/ops_notice_detail_state.h"

#include "core/api/radar_notice_feedback_api.h"
#include "core/transport/core_exception.h"
#include "notices/ops/ops_notice_ledger.h"
#include "notices/pages/ops_notice_list_state.h"

#include <QPointer>

namespace orvane {

OpsNoticeDetailState::OpsNoticeDetailState(std::shared_ptr<RadarNoticeFeedbackApi> client, QString token, qint64 id,
                                           QObject *parent)
    : QObject(parent), client_(std::move(client)), token_(std::move(token)), id_(id)
{
}

void OpsNoticeDetailState::load()
{
    // With load 1 still waiting, a retry makes this 2; answer 1 then finds 2 and leaves the state
    // alone.
    ++generation_;
    loading_ = true;
    error_.reset();
    Q_EMIT changed();
    fetch(generation_);
}

void OpsNoticeDetailState::markRead()
{
    OpsNoticeLedger::instance().mark(id_);
}

QCoro::Task<void> OpsNoticeDetailState::fetch(int generation)
{
    // The object may be destroyed while the request is suspended, so the guard and a client
    // reference of its own live in the coroutine.
    const QPointer<OpsNoticeDetailState> self(this);
    const std::shared_ptr<RadarNoticeFeedbackApi> client = client_;
    std::optional<OpsNoticeDetail> detail;
    std::exception_ptr failure;
    try {
        if (!client)
            throw CoreException(0, QStringLiteral("公告加载失败"));
        detail = co_await client->getNotice(token_, id_);
    } catch (...) {
        failure = std::current_exception();
    }
    // The guard comes first: the generation can be read only from a living object.
    if (!self || self->generation_ != generation)
        co_return;
    self->loading_ = false;
    // An answer without a notice in it (no id) is no detail.
    if (failure || !detail || detail->id < 1) {
        self->detail_.reset();
        self->error_ = failure ? opsNoticeFailureText(failure) : QStringLiteral("公告加载失败");
    } else {
        self->error_.reset();
        self->detail_ = std::move(detail);
    }
    Q_EMIT self->changed();
}

} // namespace orvane

#include "moc_ops_notice_detail_state.cpp"
