/*
 * Pages through the user's feedback: load() fetches the first page or the one at nextCursor_ and
 * changed() announces the result, while inFlight_ admits one request at a time.
 */
#include "phone/feedback/feedback_history_controller.h"

#include "core/api/core_client.h"
#include "core/transport/core_failures.h"
#include "phone/feedback/feedback_rules.h"

#include <QPointer>

namespace orvane {

FeedbackHistoryController::FeedbackHistoryController(std::shared_ptr<CoreClient> core, QString token, QObject *parent)
    : QObject(parent), core_(std::move(core)), token_(std::move(token))
{
}

QCoro::Task<void> FeedbackHistoryController::load(bool reset)
{
    if (inFlight_)
        co_return;
    inFlight_ = true;
    QPointer<FeedbackHistoryController> self(this);
    const std::shared_ptr<CoreClient> core = core_;
    const std::optional<qint64> cursor = reset ? std::nullopt : nextCursor_;
    try {
        auto listing = core->listMyFeedback(token_, cursor);
        FeedbackMinePage page = co_await listing;
        if (!self)
            co_return;
        // The old items go only once the new page is here; a failure leaves items and cursor
        // alone, so the same page can be asked for again.
        if (reset)
            items_.clear();
        items_.append(std::move(page.items));
        nextCursor_ = page.nextCursor;
        error_.reset();
        loading_ = false;
    } catch (...) {
        if (!self)
            co_return;
        error_ = presentError(std::current_exception());
        loading_ = false;
    }
    inFlight_ = false;
    Q_EMIT changed();
}

void FeedbackHistoryController::onScrolled(int position, int maximum)
{
    if (!nextCursor_ || inFlight_)
        return;
    // With the 48 pixels named in the header, a maximum of 1000 starts loading at position 952.
    if (position >= maximum - kFeedbackHistoryNearEnd)
        load(false);
}

} // namespace orvane

#include "moc_feedback_history_controller.cpp"
