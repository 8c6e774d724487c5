#pragma once

#include "core/records/ops_notice_records.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QString>
#include <exception>
#include <memory>
#include <optional>

namespace orvane {

class RadarNoticeFeedbackApi;

inline constexpr int kOpsNoticePageSize = 20;
// Scrolled to within this many pixels of the list's end, the next page is asked for.
inline constexpr int kOpsNoticePagingReach = 160;

// The text a failed notice load shows: the server's message when the failure came from the
// product server, else "公告加载失败".
QString opsNoticeFailureText(const std::exception_ptr &failure);

// The operators' notices, 20 at a time by cursor. Every answer sets the listed ids of the
// process's ledger to all ids loaded so far; the view mirrors the items through `itemsReset` and `itemsAppended`.
class OpsNoticeListState final : public QObject
{
    Q_OBJECT
public:
    OpsNoticeListState(std::shared_ptr<RadarNoticeFeedbackApi> client, QString token, QObject *parent = nullptr);

    const QList<OpsNoticeSummary> &items() const { return items_; }
    bool loading() const { return loading_; }
    bool loadingMore() const { return loadingMore_; }
    const std::optional<QString> &error() const { return error_; }
    std::optional<qint64> cursor() const { return cursor_; }
    bool hasMore() const { return hasMore_; }

    // The first page anew; an answer to any earlier load is dropped.
    void reload();
    // The next page, only while one is known and nothing is loading.
    void loadMore();
    // The list's scroll offset and its maximum: the next page once the end is within reach.
    void scrolled(int offset, int maximum);

Q_SIGNALS:
    // Anything shown changed (flags, error).
    void changed();
    // The items were replaced (a first page arrived).
    void itemsReset();
    // `count` items were appended at `first`.
    void itemsAppended(int first, int count);

private:
    QCoro::Task<void> fetch(int generation, bool reset, std::optional<qint64> cursor);
    void publishListed();

    std::shared_ptr<RadarNoticeFeedbackApi> client_;
    QString token_;
    QList<OpsNoticeSummary> items_;
    bool loading_ = true;
    bool loadingMore_ = false;
    std::optional<QString> error_;
    std::optional<qint64> cursor_;
    bool hasMore_ = false;
    // Raised by every reset, so that a page of an older load never lands in a newer list.
    int generation_ = 0;
};

} // namespace orvane
