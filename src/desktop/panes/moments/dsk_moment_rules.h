#pragma once

#include "core/records/moment_records.h"
#include "core/base/time_source.h"

#include <QList>
#include <QString>
#include <exception>
#include <optional>

namespace orvane {

// Local patches of a moment while its request runs; the server's own copy is not awaited.
MomentItem applyMomentLike(MomentItem moment, const QString &viewerName);
MomentItem applyMomentUnlike(MomentItem moment, const QString &viewerName);
MomentItem applyMomentComment(MomentItem moment, const MomentCommentItem &comment);
// The copy after one of the viewer's comments was deleted.
MomentItem applyMomentCommentRemoved(MomentItem moment, qint64 commentId);

// "♡ 甲，乙等5人"; none without names.
std::optional<QString> momentLikeLine(const QList<QString> &names, int likeCount);
// The trimmed nickname, else the trimmed account id cut to 8 characters.
QString momentViewerName(const QString &accid, const std::optional<QString> &nickname = std::nullopt);
// "刚刚", "5 分钟前", "3 小时前", "昨天 08:05", "03-04 08:05" or "2025-03-04 08:05", in local time.
QString formatMomentTime(Instant at, Instant now);

// The user text of a failed moments call: fixed texts for the statuses a user can act on, the
// server's own (redacted) message for other refusals, the operation's fallback otherwise.
QString dskMomentError(const std::exception_ptr &failure, const QString &fallback);

// The lower-case extension after the last dot of the base name ("jpeg" reads "jpg").
QString dskMomentExt(const QString &name);
inline constexpr qint64 kDskMomentImageMaxBytes = 10485760;
inline constexpr int kDskMomentMaxImages = 9;
// Why an image may not be posted; none when it may.
std::optional<QString> dskMomentImageError(const QString &name, qint64 size);

} // namespace orvane
