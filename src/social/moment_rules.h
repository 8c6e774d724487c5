#pragma once

#include "core/records/moment_records.h"
#include "core/base/time_source.h"

#include <QList>
#include <QString>
#include <optional>

namespace orvane {

// The rules every moments screen shares, desktop and phone alike: none of them touches the
// network or any shared state.

// Local patches of a moment once the server took a like, an unlike or a comment, so a list
// need not load again. The input stays as it is.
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

// The image check of a picked moment picture, shared by both compose screens.
// The lower-case extension after the last dot of the base name ("jpeg" reads "jpg"); "" without one.
QString momentImageExt(const QString &name);
inline constexpr qint64 kMomentImageMaxBytes = 10485760;
inline constexpr int kMomentMaxImages = 9;
// Why an image may not be posted; none when it may.
std::optional<QString> momentImageError(const QString &name, qint64 size);

} // namespace orvane
