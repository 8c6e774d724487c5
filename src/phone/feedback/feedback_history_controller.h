#pragma once

#include "core/records/feedback_records.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QString>
#include <memory>
#include <optional>

namespace orvane {

class CoreClient;

// The user's own earlier feedback, 20 at a time, in the server's order.
class FeedbackHistoryController : public QObject
{
    Q_OBJECT
public:
    FeedbackHistoryController(std::shared_ptr<CoreClient> core, QString token, QObject *parent = nullptr);

    const QList<FeedbackMineItem> &items() const { return items_; }
    const std::optional<qint64> &nextCursor() const { return nextCursor_; }
    bool loading() const { return loading_; }
    bool inFlight() const { return inFlight_; }
    const std::optional<QString> &error() const { return error_; }

    // From the first page (reset) or the next one; nothing while a request runs.
    QCoro::Task<void> load(bool reset);
    // A scroll position of the list: within 48 pixels of its end the next page loads.
    void onScrolled(int position, int maximum);

Q_SIGNALS:
    void changed();

private:
    std::shared_ptr<CoreClient> core_;
    QString token_;
    QList<FeedbackMineItem> items_;
    std::optional<qint64> nextCursor_;
    bool loading_ = true;
    bool inFlight_ = false;
    std::optional<QString> error_;
};

} // namespace orvane
