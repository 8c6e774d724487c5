/*
 * Serves the moments feed: publishing, paging through it, reading, deleting and liking single
 * moments, all stored in the development database. The route handlers share one desk, which loads
 * moments, decides who may see them and writes them as JSON. A handler that gets a moment id in
 * its path goes through visiblePost first, so a hidden moment answers exactly like a missing one.
 * Input is checked before a transaction opens, and the writing handlers that return a moment build
 * it before they commit. The code relies on teamRefuse not returning: the lines after it use the
 * values it has just checked.
 */
#include "core/base/json_in.h"
#include "devserver/server/dev_accounts.h"
#include "devserver/server/dev_context.h"
#include "devserver/server/dev_database.h"
#include "devserver/server/dev_routes.h"
#include "devserver/server/routes_friends_store.h"
#include "devserver/server/routes_moments_common.h"
#include "devserver/server/routes_teams_common.h"
#include "imsdk_service/im_service_side.h"

#include <algorithm>
#include <limits>

namespace orvane {

namespace {
constexpr int kMomentsPage = 20;
constexpr int kMomentsPageLimit = 50;
// Compared with QString::size(), which counts UTF-16 units, so a character outside the basic
// plane, such as most emoji, uses two of the 2000.
constexpr int kMomentsTextLimit = 2000;
constexpr int kMomentsMediaLimit = 9;
// Each moment carries this many of its newest comments; the rest are read through the paged
// comment list.
constexpr int kMomentsLatestComments = 3;
constexpr int kMomentsUrlLimit = 2048;

bool momentsWebUrl(const QString &url)
{
    return (url.startsWith(QStringLiteral("http://")) || url.startsWith(QStringLiteral("https://")))
        && url.size() <= kMomentsUrlLimit;
}

// Builds a new list that holds only "url" and "thumb_url" for each picture, so other members a
// client sends never reach the table. A body that is not an object, or one with "media" absent or
// null, gives an empty array; one bad item refuses the whole moment.
Json momentsCheckedMedia(const DevRequest &request)
{
    const auto media = request.body.is_object() ? request.body.find("media") : request.body.end();
    if (!request.body.is_object() || media == request.body.end() || media->is_null())
        return Json::array();
    if (!media->is_array())
        teamRefuse(400, kDevBadParameterText);
    // Nine items pass and ten are refused, before any item is looked at.
    if (media->size() > kMomentsMediaLimit)
        teamRefuse(400, QStringLiteral("最多只能发布9张图片"));
    Json out = Json::array();
    for (const Json &item : *media) {
        const auto url = item.is_object() ? item.find("url") : item.end();
        if (!item.is_object() || url == item.end() || !url->is_string())
            teamRefuse(400, kDevBadParameterText);
        Json clean = Json::object();
        const QString address = qs(url->get<std::string>()).trimmed();
        if (!momentsWebUrl(address))
            teamRefuse(400, QStringLiteral("图片地址无效"));
        clean["url"] = utf8(address);
        // A null thumbnail counts as absent, but one that is present must pass the same address
        // test as the picture itself.
        if (const auto thumb = item.find("thumb_url"); thumb != item.end() && !thumb->is_null()) {
            if (!thumb->is_string() || !momentsWebUrl(qs(thumb->get<std::string>()).trimmed()))
                teamRefuse(400, QStringLiteral("图片地址无效"));
            clean["thumb_url"] = utf8(qs(thumb->get<std::string>()).trimmed());
        }
        out.push_back(std::move(clean));
    }
    return out;
}

// Stores the moment and answers with it as its author sees it. Text and media are each optional,
// but one of them must be there.
DevReply momentsCreate(MomentDesk &desk, DevRequest &request)
{
    const QString visibility = teamRequiredText(request, "visibility");
    if (visibility != QStringLiteral("public") && visibility != QStringLiteral("self"))
        teamRefuse(400, kDevBadParameterText);
    // Trimming comes before both the length test and the empty test, so a text of blanks counts as
    // empty and outer blanks do not use up the limit.
    const QString text = teamBodyText(request, "text").value_or(QString()).trimmed();
    if (text.size() > kMomentsTextLimit)
        teamRefuse(400, QStringLiteral("动态内容不能超过2000个字"));
    const Json media = momentsCheckedMedia(request);
    if (text.isEmpty() && media.empty())
        teamRefuse(400, QStringLiteral("动态内容不能为空"));
    DevDatabase::Transaction transaction(desk.context.db);
    const QSqlQuery inserted = desk.context.db.run(
        QStringLiteral("INSERT INTO moments_posts (author_accid, text, visibility, media, created_at) "
                       "VALUES (?, ?, ?, ?, ?)"),
        {request.account, text, visibility, qs(media.dump()), desk.nowMs()});
    // The row is read back inside the transaction, so the reply shows what was stored, including
    // the media after its trip through text. The dereference below relies on the insert having
    // just made this row.
    const std::optional<MomentDesk::Post> post = desk.post(inserted.lastInsertId().toLongLong());
    const Json out = desk.postJson(*post, request.account);
    transaction.commit();
    return DevReply::ok(out);
}

// No cursor means the first page, while text that is not a number is refused rather than read as
// the first page.
std::optional<qint64> momentsCursor(const DevRequest &request)
{
    const QString text = request.queryText(QStringLiteral("cursor")).trimmed();
    if (text.isEmpty())
        return std::nullopt;
    bool ok = false;
    const qint64 cursor = text.toLongLong(&ok);
    if (!ok)
        teamRefuse(400, kDevBadParameterText);
    return cursor;
}

// An absent limit gives 20, and 500 is cut to 50, but 0, -3 or "abc" is refused.
int momentsLimit(const DevRequest &request)
{
    const QString text = request.queryText(QStringLiteral("limit")).trimmed();
    if (text.isEmpty())
        return kMomentsPage;
    bool ok = false;
    const int limit = text.toInt(&ok);
    if (!ok || limit <= 0)
        teamRefuse(400, kDevBadParameterText);
    return std::min(limit, kMomentsPageLimit);
}

// Walks moments from newest to oldest and filters them in code, because visibility depends on
// friendship. The query therefore has no LIMIT: a limit there would count rows the viewer may not
// see and leave pages short. The loop ends the walk once the page is full.
DevReply momentsTimeline(MomentDesk &desk, DevRequest &request)
{
    const QString scope = request.queryText(QStringLiteral("scope"));
    if (!scope.isEmpty() && scope != QStringLiteral("friends") && scope != QStringLiteral("self"))
        teamRefuse(400, kDevBadParameterText);
    // Only "self" narrows the query. With an empty scope or "friends" the bound value is 0, the
    // author condition holds for every row, and maySee does the choosing, so the viewer's own
    // moments appear there too.
    const bool selfOnly = scope == QStringLiteral("self");
    const std::optional<qint64> cursor = momentsCursor(request);
    const int limit = momentsLimit(request);
    // The cursor is the id of the last moment of the previous page; ids only grow.
    QSqlQuery rows = desk.context.db.run(
        QStringLiteral("SELECT id FROM moments_posts WHERE id < ? AND (? = 0 OR author_accid = ?) ORDER BY id DESC"),
        {cursor.value_or(std::numeric_limits<qint64>::max()), selfOnly ? 1 : 0, request.account});
    Json items = Json::array();
    qint64 lastId = 0;
    bool more = false;
    while (rows.next()) {
        const std::optional<MomentDesk::Post> post = desk.post(rows.value(0).toLongLong());
        if (!post || !desk.maySee(*post, request.account))
            continue;
        // Tested after the visibility check, so a cursor is given only when another visible moment
        // follows. With limit 2 and visible ids 9, 7 and 4, the page holds 9 and 7; 4 sets `more`,
        // the cursor is 7, and the next page asks for ids below 7 and starts at 4.
        if (static_cast<int>(items.size()) == limit) {
            more = true;
            break;
        }
        items.push_back(desk.postJson(*post, request.account));
        lastId = post->id;
    }
    Json out = Json::object();
    out["items"] = std::move(items);
    // A default Json is null, which tells the client that this was the last page.
    out["next_cursor"] = more ? Json(lastId) : Json();
    return DevReply::ok(out);
}

// Someone else's moment gives 403 only if the caller may see it; otherwise visiblePost has already
// answered 404 and its existence is not revealed.
DevReply momentsDelete(MomentDesk &desk, DevRequest &request)
{
    const MomentDesk::Post post = desk.visiblePost(request.args.value(0), request.account);
    if (post.author != request.account)
        teamRefuse(403, QStringLiteral("只能删除自己的动态"));
    // The tables declare no foreign keys, so likes and comments must be deleted by hand. One
    // transaction keeps the three deletes together.
    DevDatabase::Transaction transaction(desk.context.db);
    desk.context.db.run(QStringLiteral("DELETE FROM moments_comments WHERE moment_id = ?"), {post.id});
    desk.context.db.run(QStringLiteral("DELETE FROM moments_likes WHERE moment_id = ?"), {post.id});
    desk.context.db.run(QStringLiteral("DELETE FROM moments_posts WHERE id = ?"), {post.id});
    transaction.commit();
    return DevReply::ok();
}

// Both directions can be repeated without harm: a second like is ignored, and removing a like that
// is not there deletes nothing. A repeated like also keeps its first time, and with it its place
// in the list of names.
DevReply momentsLike(MomentDesk &desk, DevRequest &request, bool like)
{
    const MomentDesk::Post post = desk.visiblePost(request.args.value(0), request.account);
    DevDatabase::Transaction transaction(desk.context.db);
    if (like)
        desk.context.db.run(
            QStringLiteral("INSERT OR IGNORE INTO moments_likes (moment_id, accid, created_at) VALUES (?, ?, ?)"),
            {post.id, request.account, desk.nowMs()});
    else
        desk.context.db.run(QStringLiteral("DELETE FROM moments_likes WHERE moment_id = ? AND accid = ?"),
                            {post.id, request.account});
    // Built after the change, so the count, the names and "liked_by_me" already include it.
    const Json out = desk.postJson(post, request.account);
    transaction.commit();
    return DevReply::ok(out);
}
} // namespace

// Keeps a reference, so the context must outlive the desk and every route that holds the desk.
MomentDesk::MomentDesk(DevContext &context) : context(context) {}

// Moments, likes and comments all take their times from the messaging service's clock, in
// milliseconds.
qint64 MomentDesk::nowMs() const
{
    return context.im->nowMs();
}

// Loads by id alone, without asking who is looking; code that answers a client must add maySee or
// use visiblePost.
std::optional<MomentDesk::Post> MomentDesk::post(qint64 id) const
{
    QSqlQuery row = context.db.run(
        QStringLiteral("SELECT id, author_accid, text, visibility, media, created_at FROM moments_posts WHERE id = ?"),
        {id});
    if (!row.next())
        return std::nullopt;
    Post post;
    post.id = row.value(0).toLongLong();
    post.author = row.value(1).toString();
    post.text = row.value(2).toString();
    post.visibility = row.value(3).toString();
    // Stored text that does not parse to an array becomes an empty list, so one bad row does not
    // break a whole timeline page.
    const std::optional<Json> media = parseJsonIn(row.value(4).toString());
    post.media = media && media->is_array() ? *media : Json::array();
    post.createdAt = row.value(5).toLongLong();
    return post;
}

// Friendship is looked up at each call and not stored with the moment, so a change in friendship
// also changes who sees older moments. Any visibility other than "public" leaves the moment to its
// author.
bool MomentDesk::maySee(const Post &post, const QString &viewer) const
{
    if (post.author == viewer)
        return true;
    return post.visibility == QStringLiteral("public") && devAreFriends(context.db, post.author, viewer);
}

MomentDesk::Post MomentDesk::visiblePost(const QString &idText, const QString &viewer) const
{
    const std::optional<Post> found = post(teamPathNumber(idText));
    if (!found || !maySee(*found, viewer))
        teamRefuse(404, QStringLiteral("动态不存在或已被删除"));
    return *found;
}

// An account that cannot be found still gives an object with its "accid", and "avatar_url" is left
// out when there is no avatar, so clients must accept both members missing.
Json MomentDesk::authorJson(const QString &accid) const
{
    Json out = Json::object();
    out["accid"] = utf8(accid);
    if (const std::optional<DevAccount> account = context.accounts.byAccid(accid)) {
        out["nickname"] = utf8(account->nickname);
        if (!account->avatar.isEmpty())
            out["avatar_url"] = utf8(account->avatar);
    }
    return out;
}

// Takes plain values instead of a row, so a comment just inserted and one read from the table come
// out in the same shape.
Json MomentDesk::commentJson(qint64 id, qint64 momentId, const QString &author, const QString &text,
                             qint64 createdAt) const
{
    Json out = Json::object();
    out["id"] = id;
    out["moment_id"] = momentId;
    out["text"] = utf8(text);
    out["author"] = authorJson(author);
    out["created_at"] = utf8(teamIsoTime(createdAt));
    return out;
}

// The viewer affects only "liked_by_me"; whether the viewer may see the moment must be settled
// before the call. Likes, names and comments are queried afresh for each moment.
Json MomentDesk::postJson(const Post &post, const QString &viewer) const
{
    Json out = Json::object();
    out["id"] = post.id;
    out["text"] = utf8(post.text);
    out["visibility"] = utf8(post.visibility);
    out["author"] = authorJson(post.author);
    out["media"] = post.media;
    Json names = Json::array();
    bool likedByMe = false;
    QSqlQuery likes = context.db.run(
        QStringLiteral("SELECT accid FROM moments_likes WHERE moment_id = ? ORDER BY created_at, accid"), {post.id});
    while (likes.next()) {
        const QString accid = likes.value(0).toString();
        likedByMe = likedByMe || accid == viewer;
        const std::optional<DevAccount> account = context.accounts.byAccid(accid);
        // The account id stands in for a missing account or an empty nickname, so there is one
        // name for each like and the array's size can serve as the count.
        names.push_back(utf8(account && !account->nickname.isEmpty() ? account->nickname : accid));
    }
    // The size must be read before `names` is moved away two lines below.
    out["like_count"] = static_cast<qint64>(names.size());
    out["liked_by_me"] = likedByMe;
    out["like_names"] = std::move(names);
    out["comment_count"] =
        context.db.scalar(QStringLiteral("SELECT COUNT(*) FROM moments_comments WHERE moment_id = ?"), {post.id})
            .value_or(QVariant(0))
            .toLongLong();
    // The inner query takes the three highest ids and the outer one puts them back in ascending
    // order: of comments 1 to 5, it returns 3, 4, 5.
    Json latest = Json::array();
    QSqlQuery comments = context.db.run(
        QStringLiteral("SELECT id, author_accid, text, created_at FROM (SELECT * FROM moments_comments WHERE "
                       "moment_id = ? ORDER BY id DESC LIMIT ?) ORDER BY id"),
        {post.id, kMomentsLatestComments});
    while (comments.next())
        latest.push_back(commentJson(comments.value(0).toLongLong(), post.id, comments.value(1).toString(),
                                     comments.value(2).toString(), comments.value(3).toLongLong()));
    out["latest_comments"] = std::move(latest);
    out["created_at"] = utf8(teamIsoTime(post.createdAt));
    return out;
}

// Creates the tables before it registers the routes that use them. Paths are matched in the order
// they are added, so a new literal GET path under "moments" must come before the GET route with
// the id.
void addMomentRoutes(DevRouter &router, DevContext &context)
{
    DevDatabase &db = context.db;
    // maySee asks about friendship, so the friend tables must exist even if no friend route has
    // run.
    ensureFriendTables(db);
    // AUTOINCREMENT keeps SQLite from reusing the id of a deleted moment, which the id-based
    // paging cursor relies on.
    db.ensure(QStringLiteral("CREATE TABLE IF NOT EXISTS moments_posts (id INTEGER PRIMARY KEY AUTOINCREMENT, "
                             "author_accid TEXT NOT NULL, text TEXT NOT NULL, visibility TEXT NOT NULL, "
                             "media TEXT NOT NULL, created_at INTEGER NOT NULL)"));
    // The pair as primary key allows one like per account and moment, and is what makes INSERT OR
    // IGNORE skip a repeat.
    db.ensure(QStringLiteral("CREATE TABLE IF NOT EXISTS moments_likes (moment_id INTEGER NOT NULL, accid TEXT NOT "
                             "NULL, created_at INTEGER NOT NULL, PRIMARY KEY (moment_id, accid))"));
    db.ensure(QStringLiteral("CREATE TABLE IF NOT EXISTS moments_comments (id INTEGER PRIMARY KEY AUTOINCREMENT, "
                             "moment_id INTEGER NOT NULL, author_accid TEXT NOT NULL, text TEXT NOT NULL, "
                             "created_at INTEGER NOT NULL)"));
    db.ensure(QStringLiteral("CREATE TABLE IF NOT EXISTS moments_unread (accid TEXT PRIMARY KEY, comments INTEGER "
                             "NOT NULL)"));
    // Each route holds a copy of this pointer, so the desk lives as long as the routes do.
    const auto desk = std::make_shared<MomentDesk>(context);
    const auto route = [&router, desk](const char *method, const char *pattern,
                                        DevReply (*handler)(MomentDesk &, DevRequest &)) {
        addDeskRoute(router, desk, method, pattern, handler);
    };
    // Literal paths first: the router takes the first pattern that matches.
    route("GET", "/api/v1/moments/timeline", momentsTimeline);
    // Must stay above the GET route with the id, which would otherwise take "unread" for a moment
    // id.
    addMomentUnreadRoute(router, desk);
    route("POST", "/api/v1/moments", momentsCreate);
    route("GET", "/api/v1/moments/{}", [](MomentDesk &d, DevRequest &r) {
        return DevReply::ok(d.postJson(d.visiblePost(r.args.value(0), r.account), r.account));
    });
    route("DELETE", "/api/v1/moments/{}", momentsDelete);
    route("POST", "/api/v1/moments/{}/likes", [](MomentDesk &d, DevRequest &r) { return momentsLike(d, r, true); });
    route("DELETE", "/api/v1/moments/{}/likes", [](MomentDesk &d, DevRequest &r) { return momentsLike(d, r, false); });
    addMomentCommentRoutes(router, desk);
}

} // namespace orvane
