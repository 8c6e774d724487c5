#pragma once

#include "core/base/json.h"
#include "core/base/time_source.h"

#include <QList>
#include <QString>
#include <optional>

namespace orvane {

struct MomentAuthor
{
    QString accid;
    std::optional<QString> nickname;
    std::optional<QString> avatarUrl;

    // The trimmed nickname, else "用户".
    QString displayName() const;

    bool operator==(const MomentAuthor &) const = default;
};

// One image of a moment.
struct MomentMediaItem
{
    QString url;
    std::optional<QString> thumbUrl;

    bool operator==(const MomentMediaItem &) const = default;
};

struct MomentCommentItem
{
    qint64 id = 0;
    QString text;
    MomentAuthor author;
    Instant createdAt = 0;

    bool operator==(const MomentCommentItem &) const = default;
};

struct MomentItem
{
    qint64 id = 0;
    QString text;
    QString visibility; // "public" (friends) or "self"
    MomentAuthor author;
    QList<MomentMediaItem> media;
    int likeCount = 0;
    int commentCount = 0;
    bool likedByMe = false;
    Instant createdAt = 0;
    QList<QString> likeNames;
    QList<MomentCommentItem> latestComments;

    bool operator==(const MomentItem &) const = default;
};

struct MomentsPage
{
    QList<MomentItem> items;
    std::optional<qint64> nextCursor; // none at the end
};

struct MomentCommentsPage
{
    QList<MomentCommentItem> items;
    std::optional<qint64> nextCursor;
};

// Parsers of the server's moment objects. A wrongly typed text or number key fails with
// JsonParseError, also for keys that are not kept; a moment or comment without a numeric
// "id" fails too. A missing or unreadable "created_at" takes the clock's current time.
MomentItem parseMoment(const Json &map, const Clock &clock = systemClock());
MomentCommentItem parseMomentComment(const Json &map, const Clock &clock = systemClock());
// Anything that is not an object gives the empty author.
MomentAuthor parseMomentAuthor(const Json &value);
MomentMediaItem parseMomentMedia(const Json &map);

// "next_cursor" when it is a number (truncated, kept also when 0 or negative), else none.
std::optional<qint64> momentNextCursor(const Json &reply);

} // namespace orvane
