/*
 * Lists, adds and deletes comments on a moment, and keeps one counter per account of comments that
 * others left on its moments. The list, create and delete handlers first load the moment through
 * visiblePost, so whoever cannot see a moment cannot reach its comments either. Adding a comment
 * raises the author's counter in the same transaction; the unread routes read that counter and
 * reset it.
 */
#include "devserver/server/dev_context.h"
#include "devserver/server/dev_database.h"
#include "devserver/server/routes_moments_common.h"
#include "devserver/server/routes_teams_common.h"

#include <algorithm>
#include <limits>

namespace orvane {

namespace {
constexpr int kMomentCommentsPage = 20;
constexpr int kMomentCommentsPageLimit = 50;
constexpr int kMomentCommentsTextLimit = 500;

// Fetches one row more than the page holds, to learn whether another page follows without a second
// query.
DevReply momentCommentsList(MomentDesk &desk, DevRequest &request)
{
    const MomentDesk::Post post = desk.visiblePost(request.args.value(0), request.account);
    // SQLite's automatic ids start at 1, so zero as the lower bound takes in the first comment.
    qint64 cursor = 0;
    if (const QString text = request.queryText(QStringLiteral("cursor")).trimmed(); !text.isEmpty()) {
        bool ok = false;
        cursor = text.toLongLong(&ok);
        if (!ok)
            teamRefuse(400, kDevBadParameterText);
    }
    int limit = kMomentCommentsPage;
    if (const QString text = request.queryText(QStringLiteral("limit")).trimmed(); !text.isEmpty()) {
        bool ok = false;
        limit = text.toInt(&ok);
        if (!ok || limit <= 0)
            teamRefuse(400, kDevBadParameterText);
        limit = std::min(limit, kMomentCommentsPageLimit);
    }
    // Oldest first; the cursor is the id of the last comment of the previous page.
    QSqlQuery rows = desk.context.db.run(
        QStringLiteral("SELECT id, author_accid, text, created_at FROM moments_comments WHERE moment_id = ? AND id > ? "
                       "ORDER BY id LIMIT ?"),
        {post.id, cursor, limit + 1});
    Json items = Json::array();
    qint64 lastId = 0;
    bool more = false;
    while (rows.next()) {
        // With limit 20 and 21 rows fetched, the last row only sets `more`. It is not written out,
        // and `lastId` stays at the twentieth, so the next page begins with the row left over
        // here.
        if (static_cast<int>(items.size()) == limit) {
            more = true;
            break;
        }
        lastId = rows.value(0).toLongLong();
        items.push_back(desk.commentJson(lastId, post.id, rows.value(1).toString(), rows.value(2).toString(),
                                         rows.value(3).toLongLong()));
    }
    Json out = Json::object();
    out["items"] = std::move(items);
    out["next_cursor"] = more ? Json(lastId) : Json();
    return DevReply::ok(out);
}

// Anyone who may see the moment may comment on it. The comment and the author's counter are
// written in one transaction, so they do not drift apart if one write fails.
DevReply momentCommentCreate(MomentDesk &desk, DevRequest &request)
{
    const MomentDesk::Post post = desk.visiblePost(request.args.value(0), request.account);
    const QString text = teamRequiredText(request, "text").trimmed();
    // Needed after trimming, since a text of blanks is empty only at this point.
    if (text.isEmpty())
        teamRefuse(400, QStringLiteral("评论内容不能为空"));
    if (text.size() > kMomentCommentsTextLimit)
        teamRefuse(400, QStringLiteral("评论不能超过500个字"));
    // Read once, so the stored time and the time in the reply are the same.
    const qint64 now = desk.nowMs();
    DevDatabase::Transaction transaction(desk.context.db);
    const QSqlQuery inserted = desk.context.db.run(
        QStringLiteral("INSERT INTO moments_comments (moment_id, author_accid, text, created_at) VALUES (?, ?, ?, ?)"),
        {post.id, request.account, text, now});
    // Authors are not notified of their own comments. For others, the first comment inserts a row
    // with 1 and each later one adds 1 to it, so no row has to be prepared for an account.
    if (post.author != request.account)
        desk.context.db.run(QStringLiteral("INSERT INTO moments_unread (accid, comments) VALUES (?, 1) "
                                           "ON CONFLICT (accid) DO UPDATE SET comments = comments + 1"),
                            {post.author});
    const Json out = desk.commentJson(inserted.lastInsertId().toLongLong(), post.id, request.account, text, now);
    transaction.commit();
    return DevReply::ok(out);
}

// Nothing is deleted until the moment is visible, the comment is found under it and the caller is
// one of the two people allowed to remove it.
DevReply momentCommentDelete(MomentDesk &desk, DevRequest &request)
{
    const MomentDesk::Post post = desk.visiblePost(request.args.value(0), request.account);
    const qint64 commentId = teamPathNumber(request.args.value(1));
    // The moment id is part of the lookup, so a comment id that belongs to another moment gives
    // 404. The delete below can then go by the comment id alone.
    const std::optional<QVariant> author = desk.context.db.scalar(
        QStringLiteral("SELECT author_accid FROM moments_comments WHERE id = ? AND moment_id = ?"), {commentId, post.id});
    if (!author)
        teamRefuse(404, QStringLiteral("评论不存在"));
    // The commenter and the moment's author may remove a comment; nobody else.
    if (author->toString() != request.account && post.author != request.account)
        teamRefuse(403, QStringLiteral("无权删除该评论"));
    DevDatabase::Transaction transaction(desk.context.db);
    desk.context.db.run(QStringLiteral("DELETE FROM moments_comments WHERE id = ?"), {commentId});
    transaction.commit();
    return DevReply::ok();
}

// An account without a row has no unread comments, so a missing row reads as 0.
DevReply momentUnread(MomentDesk &desk, DevRequest &request)
{
    const std::optional<QVariant> count =
        desk.context.db.scalar(QStringLiteral("SELECT comments FROM moments_unread WHERE accid = ?"), {request.account});
    return DevReply::ok(Json{{"comments", count ? count->toLongLong() : 0}});
}

// Resets by removing the row; the next comment from someone else inserts it again with 1. Clearing
// twice does no harm.
DevReply momentUnreadClear(MomentDesk &desk, DevRequest &request)
{
    DevDatabase::Transaction transaction(desk.context.db);
    desk.context.db.run(QStringLiteral("DELETE FROM moments_unread WHERE accid = ?"), {request.account});
    transaction.commit();
    return DevReply::ok();
}
} // namespace

void addMomentCommentRoutes(DevRouter &router, const std::shared_ptr<MomentDesk> &desk)
{
    const auto route = [&router, desk](const char *method, const char *pattern,
                                        DevReply (*handler)(MomentDesk &, DevRequest &)) {
        addDeskRoute(router, desk, method, pattern, handler);
    };
    route("GET", "/api/v1/moments/{}/comments", momentCommentsList);
    route("POST", "/api/v1/moments/{}/comments", momentCommentCreate);
    route("DELETE", "/api/v1/moments/{}/comments/{}", momentCommentDelete);
    // Does not collide with the POST routes that take a moment id, because its last path segment
    // is neither "comments" nor "likes".
    route("POST", "/api/v1/moments/unread/clear", momentUnreadClear);
}

// The unread count sits on a literal path that the moment-id route would swallow, so it is
// registered before that route.
void addMomentUnreadRoute(DevRouter &router, const std::shared_ptr<MomentDesk> &desk)
{
    router.add(QStringLiteral("GET"), QStringLiteral("/api/v1/moments/unread"), DevAuth::Bearer,
               [desk](DevRequest &request) { return momentUnread(*desk, request); });
}

} // namespace orvane
