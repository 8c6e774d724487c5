/*
 * Turns the server's moment JSON into value records: moments with author, media, like names and a
 * comment preview, and the cursor of the next page. parseMoment drives the smaller parsers, and
 * strictness differs by part. A bad id, text or count throws and loses the whole moment, while bad
 * like names or preview comments only empty their own list.
 */
#include "core/records/moment_records.h"

#include "core/base/json_read.h"
#include "core/records/person_names.h"

#include <exception>

namespace orvane {
namespace {

// Shared by moments and comments, so neither can carry the default 0 in place of a missing id.
qint64 momentRequiredId(const Json &map)
{
    const auto id = readNumber(map, "id");
    if (!id)
        throw JsonParseError(QStringLiteral("id"), QStringLiteral("is missing"));
    return *id;
}

// A missing count reads as 0, and clampToInt narrows the 64-bit number to the int field.
int momentCount(const Json &map, const char *key) { return clampToInt(readNumber(map, key).value_or(0)); }

// Names are kept only when every element is a text; one odd element drops them all.
QList<QString> momentLikeNames(const Json &map)
{
    QList<QString> names;
    const Json *value = jsonMember(map, "like_names");
    if (!value || !value->is_array())
        return names;
    for (const Json &name : *value) {
        // The names gathered so far go as well: "Ann", 5, "Bo" gives an empty list, not just
        // "Ann".
        if (!name.is_string())
            return {};
        names.append(jsonText(name));
    }
    return names;
}

// One bad embedded comment must not cost the whole moment: the preview is dropped instead.
QList<MomentCommentItem> momentLatestComments(const Json &map, const Clock &clock)
{
    QList<MomentCommentItem> comments;
    const Json *value = jsonMember(map, "latest_comments");
    if (!value || !value->is_array())
        return comments;
    for (const Json &entry : *value) {
        if (!entry.is_object())
            return {};
        // parseMomentComment throws on a missing id or a wrongly typed text. Catching that here
        // keeps it away from parseMoment, and returning an empty list means the preview is either
        // complete or absent, never partly filled.
        try {
            comments.append(parseMomentComment(entry, clock));
        } catch (const std::exception &) {
            return {};
        }
    }
    return comments;
}

} // namespace

QString MomentAuthor::displayName() const
{
    // The nickname is stored as received, so it is trimmed here. It is not compared with the
    // accid.
    if (nickname && !nickname->trimmed().isEmpty())
        return nickname->trimmed();
    return kDefaultPersonName;
}

MomentAuthor parseMomentAuthor(const Json &value)
{
    if (!value.is_object())
        return {};
    readNumber(value, "user_id"); // not kept, but its type is still checked
    MomentAuthor author;
    author.accid = readText(value, "accid").value_or(QString());
    author.nickname = readText(value, "nickname");
    author.avatarUrl = readText(value, "avatar_url");
    return author;
}

MomentMediaItem parseMomentMedia(const Json &map)
{
    MomentMediaItem media;
    media.url = readText(map, "url").value_or(QString());
    media.thumbUrl = readText(map, "thumb_url");
    // The results are dropped, but the calls matter for their type check: a text as "width"
    // throws, and parseMoment lets that fail the moment.
    readNumber(map, "width");
    readNumber(map, "height");
    return media;
}

MomentCommentItem parseMomentComment(const Json &map, const Clock &clock)
{
    MomentCommentItem comment;
    comment.id = momentRequiredId(map);
    readNumber(map, "moment_id");
    comment.text = readText(map, "text").value_or(QString());
    const Json *author = jsonMember(map, "author");
    comment.author = author ? parseMomentAuthor(*author) : MomentAuthor{};
    comment.createdAt = readTime(map, "created_at").value_or(clock.nowMicros());
    return comment;
}

MomentItem parseMoment(const Json &map, const Clock &clock)
{
    MomentItem moment;
    if (const Json *media = jsonMember(map, "media"); media && media->is_array()) {
        for (const Json &entry : *media) {
            // Entries that are not objects are skipped one by one, unlike in the like names and
            // the comment preview, where one drops the whole list.
            if (entry.is_object())
                moment.media.append(parseMomentMedia(entry));
        }
    }
    moment.likeNames = momentLikeNames(map);
    moment.latestComments = momentLatestComments(map, clock);
    // Read after the media, so when both a media entry and the id are bad, the media error is the
    // one reported.
    moment.id = momentRequiredId(map);
    moment.text = readText(map, "text").value_or(QString());
    moment.visibility = readText(map, "visibility").value_or(QString());
    const Json *author = jsonMember(map, "author");
    moment.author = author ? parseMomentAuthor(*author) : MomentAuthor{};
    moment.likeCount = momentCount(map, "like_count");
    moment.commentCount = momentCount(map, "comment_count");
    moment.likedByMe = readFlag(map, "liked_by_me");
    moment.createdAt = readTime(map, "created_at").value_or(clock.nowMicros());
    return moment;
}

std::optional<qint64> momentNextCursor(const Json &reply)
{
    const Json *cursor = jsonMember(reply, "next_cursor");
    // A cursor sent as a text gives none, which ends the paging like a missing one.
    return cursor ? jsonInteger(*cursor) : std::nullopt;
}

} // namespace orvane
