#pragma once

#include "core/records/moment_records.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <optional>

namespace orvane {

// Moments with their comments and likes.
class MomentApi
{
public:
    virtual ~MomentApi() = default;

    // scope: "friends" or "self", sent only when not empty; cursor: the previous page's next
    // cursor, none for the first page. Pages are 20 long.
    virtual QCoro::Task<MomentsPage> momentsTimeline(QString token, QString scope, std::optional<qint64> cursor) = 0;
    // visibility: "public" or "self"; text none for a post without text; media in the order picked.
    virtual QCoro::Task<MomentItem> momentCreate(QString token, QString visibility, std::optional<QString> text,
                                                 QList<MomentMediaItem> media) = 0;
    virtual QCoro::Task<MomentItem> momentDetail(QString token, qint64 momentId) = 0;
    virtual QCoro::Task<void> momentDelete(QString token, qint64 momentId) = 0;
    // Like and unlike answer the moment after the change.
    virtual QCoro::Task<MomentItem> momentLike(QString token, qint64 momentId) = 0;
    virtual QCoro::Task<MomentItem> momentUnlike(QString token, qint64 momentId) = 0;
    virtual QCoro::Task<MomentCommentsPage> momentCommentsList(QString token, qint64 momentId,
                                                               std::optional<qint64> cursor) = 0;
    virtual QCoro::Task<MomentCommentItem> momentCommentCreate(QString token, qint64 momentId, QString text) = 0;
    virtual QCoro::Task<void> momentCommentDelete(QString token, qint64 momentId, qint64 commentId) = 0;
    // The number of unread comments on the user's moments; 0 when the reply has none.
    virtual QCoro::Task<int> momentsCommentUnread(QString token) = 0;
    virtual QCoro::Task<void> momentsCommentUnreadClear(QString token) = 0;
};

} // namespace orvane
