#pragma once

#include "core/records/feedback_records.h"
#include "core/records/ops_notice_records.h"
#include "core/records/radar_records.h"
#include "core/transport/core_url.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <optional>

namespace orvane {

// The query of a notice page: "cursor" when given, then "limit", both in decimal.
TextPairs opsNoticeQuery(std::optional<qint64> cursor, int limit);

// The radar, the operators' notices and the user's feedback.
class RadarNoticeFeedbackApi
{
public:
    virtual ~RadarNoticeFeedbackApi() = default;

    // lat and lng in degrees; a position that is not a finite number fails with CoreException
    // before anything is sent.
    virtual QCoro::Task<RadarNearby> radarNearby(QString token, double lat, double lng) = 0;
    // Withdraws the presence the nearby queries keep on the server.
    virtual QCoro::Task<void> radarPresenceDelete(QString token) = 0;
    // cursor: the previous page's next cursor, none for the first page.
    virtual QCoro::Task<OpsNoticePage> listNotices(QString token, int limit, std::optional<qint64> cursor) = 0;
    virtual QCoro::Task<OpsNoticeDetail> getNotice(QString token, qint64 noticeId) = 0;
    // Pages are 20 long; cursor: the previous page's next cursor, none for the first page.
    virtual QCoro::Task<FeedbackMinePage> listMyFeedback(QString token, std::optional<qint64> cursor) = 0;
    // contact and platform are sent only when given and not empty, images only when there are
    // any; the running version always goes along.
    virtual QCoro::Task<void> submitFeedback(QString token, QString content, std::optional<QString> contact,
                                             std::optional<QString> platform,
                                             QList<FeedbackImageUpload> images) = 0;
};

} // namespace orvane
