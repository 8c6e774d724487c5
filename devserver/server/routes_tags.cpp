/*
 * Serves the tags an account puts on its friends, kept in two SQLite tables: contact_tags for the
 * names, contact_tag_members for pairs of tag and friend. addContactTagRoutes creates the tables
 * and binds each route to a handler, which resolves the tag or friend in the path, checks the
 * body, writes inside a transaction and answers in JSON. Bad input ends a request in two ways:
 * helpers throw a DevRefusal, handlers may also return a failure reply. Tag ids are shared across
 * accounts, so handlers check ownership before they use an id taken from a request.
 */
#include "devserver/server/routes_tags.h"

#include "devserver/server/dev_context.h"
#include "devserver/server/dev_database.h"
#include "devserver/server/dev_router.h"
#include "devserver/server/dev_routes.h"
#include "devserver/server/routes_conversations_records.h"
#include "devserver/server/routes_friends_store.h"

#include "core/base/time_source.h"

#include <QRegularExpression>
#include <QSet>
#include <QSqlQuery>
#include <algorithm>

namespace orvane {

namespace {

// Counted in Unicode code points. The refusal text in tagName spells out 24, so the two have to
// change together.
constexpr qsizetype kTagNameMax = 24;
// Caps both the tags one account can create and the length of the tag_ids list in
// friendTagsReplace.
constexpr qint64 kTagsPerAccountMax = 100;
// Caps the friend_ids list in tagMembersReplace and the row count that friendTagsReplace checks
// after each insert.
constexpr qsizetype kTagMembersMax = 2000;

// Shared by ownTag, which throws it, and friendTagsReplace, which returns it, so a missing tag and
// another account's tag get the same answer on both paths.
DevReply tagNotFound() { return DevReply::fail(404, 404, QStringLiteral("标签不存在")); }

// Counts stored rows at the moment of the call, including those inserted earlier in the open
// transaction; friendTagsReplace depends on that for its limit check.
qint64 tagMemberCount(DevContext &context, qint64 id)
{
    return context.db.scalar(QStringLiteral("SELECT COUNT(*) FROM contact_tag_members WHERE tag_id = ?"), {id})
        .value_or(QVariant(0))
        .toLongLong();
}

Json tagJson(DevContext &context, qint64 id, const QString &name)
{
    Json out = Json::object();
    out["id"] = id;
    out["name"] = utf8(name);
    out["member_count"] = tagMemberCount(context, id);
    return out;
}

// The caller's tags, in the order they were made; `member`, when set, keeps those holding it.
Json tagsOf(DevContext &context, const QString &owner, const QString &member = QString())
{
    QSqlQuery query = context.db.run(
        QStringLiteral("SELECT id, name FROM contact_tags WHERE owner = ? AND (? = '' OR id IN "
                       "(SELECT tag_id FROM contact_tag_members WHERE member = ?)) ORDER BY id"),
        {owner, member, member});
    // The rows are read out first because tagJson runs a count query of its own for each tag; that
    // way those queries start only after this one has been stepped to its end.
    QList<std::pair<qint64, QString>> rows;
    while (query.next())
        rows.append({query.value(0).toLongLong(), query.value(1).toString()});
    Json items = Json::array();
    for (const auto &[id, name] : std::as_const(rows))
        items.push_back(tagJson(context, id, name));
    return items;
}

// The query selects a constant, so only the presence of a row matters: has_value() is the answer,
// not the value inside.
bool ownsTag(DevContext &context, const QString &owner, qint64 id)
{
    return context.db.scalar(QStringLiteral("SELECT 1 FROM contact_tags WHERE id = ? AND owner = ?"), {id, owner})
        .has_value();
}

// The caller's own tag named by the path, else 404: another account's tag is as unknown as a
// missing one.
qint64 ownTag(DevContext &context, const DevRequest &request)
{
    // An argument that does not parse as a positive id is refused before the query, so *id is read
    // only when it holds a value.
    const auto id = devPositiveId(request.args.value(0));
    if (!id || !ownsTag(context, request.account, *id))
        throw DevRefusal(tagNotFound());
    return *id;
}

// The trimmed "name" of the body: 1 to 24 characters, no control characters.
QString tagName(const DevRequest &request)
{
    static const QRegularExpression control(QStringLiteral("\\p{Cc}"));
    const QString name = request.requireText("name").trimmed();
    // toUcs4 makes a character outside the basic plane count once, though QString stores it as two
    // units: 24 such emoji pass here, while size() would report 48. The length is taken after
    // trimming, so a name of spaces has length 0 and is refused.
    const qsizetype length = name.toUcs4().size();
    if (length < 1 || length > kTagNameMax || name.contains(control))
        throw DevRefusal(400, QStringLiteral("标签名称须为 1 到 24 个字"));
    return name;
}

// Answers 409 before the UNIQUE (owner, name) constraint would make the write fail. Names are
// compared by SQLite's default binary collation, so "Work" and "work" are different tags. exceptId
// leaves one tag out of the search.
void refuseTakenName(DevContext &context, const QString &owner, const QString &name, qint64 exceptId)
{
    if (context.db.scalar(QStringLiteral("SELECT 1 FROM contact_tags WHERE owner = ? AND name = ? AND id <> ?"),
                          {owner, name, exceptId}))
        throw DevRefusal(409, QStringLiteral("已有同名标签"));
}

// A JSON array of positive whole numbers, at most `max` of them, without repeats.
QList<qint64> idList(const DevRequest &request, const char *key, qsizetype max)
{
    // A body that is no object and a missing key both end as a null pointer, so one test below
    // covers them. The size limit applies before repeats are dropped: 101 copies of one id exceed
    // a limit of 100.
    const Json *list = request.body.is_object() && request.body.contains(key) ? &request.body.at(key) : nullptr;
    if (!list || !list->is_array() || qsizetype(list->size()) > max)
        throw DevRefusal(400, kDevBadParameterText);
    QList<qint64> ids;
    QSet<qint64> seen;
    for (const Json &item : *list) {
        // is_number_integer goes by how the number was written, so 3 passes while 3.0 and "3" are
        // refused. One bad item refuses the whole list.
        if (!item.is_number_integer() || item.get<qint64>() <= 0)
            throw DevRefusal(400, kDevBadParameterText);
        // Repeats are dropped quietly and the first occurrence keeps its place: [5, 2, 5] becomes
        // [5, 2]. Both callers insert one row per id, and a repeat would break the (tag_id,
        // member) primary key.
        if (!seen.contains(item.get<qint64>())) {
            seen.insert(item.get<qint64>());
            ids.append(item.get<qint64>());
        }
    }
    return ids;
}

QSet<QString> tagMembers(DevContext &context, qint64 tagId)
{
    QSet<QString> members;
    QSqlQuery query =
        context.db.run(QStringLiteral("SELECT member FROM contact_tag_members WHERE tag_id = ?"), {tagId});
    while (query.next())
        members.insert(query.value(0).toString());
    return members;
}

// Loads the tag's members into a set and hands devFriendItems a filter over it, so the friend list
// supplies both the item format and the order. The filter holds the set by reference, which is why
// the set is a named local.
Json membersJson(DevContext &context, const QString &owner, qint64 tagId)
{
    const QSet<QString> members = tagMembers(context, tagId);
    Json items = Json::array();
    for (Json &item : devFriendItems(context, owner, [&members](const QString &peer) { return members.contains(peer); }))
        items.push_back(std::move(item));
    return items;
}

DevReply tagsList(DevContext &context, DevRequest &request) { return DevReply::ok(tagsOf(context, request.account)); }

DevReply tagsCreate(DevContext &context, DevRequest &request)
{
    const QString name = tagName(request);
    DevDatabase::Transaction transaction(context.db);
    // AUTOINCREMENT ids start at 1, so 0 exempts no tag from the search.
    refuseTakenName(context, request.account, name, 0);
    const qint64 count = context.db.scalar(QStringLiteral("SELECT COUNT(*) FROM contact_tags WHERE owner = ?"),
                                           {request.account})
                             .value_or(QVariant(0))
                             .toLongLong();
    // Checked before the insert: with 99 tags one more is allowed, with 100 it is refused and
    // commit() is not reached.
    if (count >= kTagsPerAccountMax)
        return devBadInput(QStringLiteral("标签数量已达上限"));
    context.db.run(QStringLiteral("INSERT INTO contact_tags (owner, name, created_ms) VALUES (?, ?, ?)"),
                   {request.account, name, context.clock.nowMicros() / 1000});
    // last_insert_rowid() reports the latest insert on this connection, so no other insert may
    // come between the one above and this query.
    const qint64 id = context.db.scalar(QStringLiteral("SELECT last_insert_rowid()")).value_or(QVariant(0)).toLongLong();
    transaction.commit();
    return DevReply::ok(tagJson(context, id, name));
}

DevReply tagsRename(DevContext &context, DevRequest &request)
{
    const qint64 id = ownTag(context, request);
    const QString name = tagName(request);
    DevDatabase::Transaction transaction(context.db);
    // Passing the tag's own id lets a rename to its current name succeed instead of clashing with
    // itself.
    refuseTakenName(context, request.account, name, id);
    context.db.run(QStringLiteral("UPDATE contact_tags SET name = ? WHERE id = ?"), {name, id});
    transaction.commit();
    return DevReply::ok(tagJson(context, id, name));
}

DevReply tagsDelete(DevContext &context, DevRequest &request)
{
    const qint64 id = ownTag(context, request);
    DevDatabase::Transaction transaction(context.db);
    // The schema declares no foreign key, so nothing cascades: the member rows have to be deleted
    // explicitly, or they would stay behind without a tag.
    context.db.run(QStringLiteral("DELETE FROM contact_tag_members WHERE tag_id = ?"), {id});
    context.db.run(QStringLiteral("DELETE FROM contact_tags WHERE id = ?"), {id});
    transaction.commit();
    return DevReply::ok();
}

DevReply tagMembersList(DevContext &context, DevRequest &request)
{
    // The order is the friend list's whatever collation is asked for.
    return DevReply::ok(membersJson(context, request.account, ownTag(context, request)));
}

DevReply tagMembersReplace(DevContext &context, DevRequest &request)
{
    const qint64 id = ownTag(context, request);
    QStringList members;
    // Every id is turned into an account id, 42 into "ov42", and checked for friendship before the
    // first write, so one stranger in the list leaves the old members as they were. An empty list
    // passes and clears the tag.
    for (const qint64 number : idList(request, "friend_ids", kTagMembersMax)) {
        // A friend id is the number of an "ov" account id.
        const QString accid = QStringLiteral("ov") + QString::number(number);
        if (!devAreFriends(context.db, request.account, accid))
            return devBadInput(QStringLiteral("只能把好友加入标签"));
        members.append(accid);
    }
    DevDatabase::Transaction transaction(context.db);
    context.db.run(QStringLiteral("DELETE FROM contact_tag_members WHERE tag_id = ?"), {id});
    for (const QString &accid : std::as_const(members))
        context.db.run(QStringLiteral("INSERT INTO contact_tag_members (tag_id, member) VALUES (?, ?)"), {id, accid});
    transaction.commit();
    return DevReply::ok(membersJson(context, request.account, id));
}

// The friend named by the path, else 404 as the other friend routes answer.
QString tagFriend(DevContext &context, const DevRequest &request)
{
    const QString accid = request.args.value(0).trimmed();
    // The length test comes first, so an overlong path argument is refused without a friendship
    // lookup.
    if (accid.size() > 64 || !devAreFriends(context.db, request.account, accid))
        throw DevRefusal(404, QStringLiteral("对方不是你的好友"));
    return accid;
}

DevReply friendTagsList(DevContext &context, DevRequest &request)
{
    return DevReply::ok(tagsOf(context, request.account, tagFriend(context, request)));
}

DevReply friendTagsReplace(DevContext &context, DevRequest &request)
{
    const QString accid = tagFriend(context, request);
    const QList<qint64> ids = idList(request, "tag_ids", kTagsPerAccountMax);
    // All ids are checked before the delete; a single unknown one refuses the request and the
    // friend keeps the present tags.
    if (!std::all_of(ids.begin(), ids.end(), [&](qint64 id) { return ownsTag(context, request.account, id); }))
        return tagNotFound();
    DevDatabase::Transaction transaction(context.db);
    // Limited to the caller's own tags, because other accounts may have tagged the same friend and
    // their rows must survive.
    context.db.run(QStringLiteral("DELETE FROM contact_tag_members WHERE member = ? AND tag_id IN "
                                  "(SELECT id FROM contact_tags WHERE owner = ?)"),
                   {accid, request.account});
    for (const qint64 id : ids) {
        context.db.run(QStringLiteral("INSERT INTO contact_tag_members (tag_id, member) VALUES (?, ?)"), {id, accid});
        // Counted after the insert, so the test is "greater than": the 2000th member is accepted
        // and the 2001st is refused before commit(). The old rows are already gone by now, so a
        // friend who was in the tag before is not counted twice.
        if (tagMemberCount(context, id) > kTagMembersMax)
            return devBadInput(QStringLiteral("标签成员已达上限"));
    }
    transaction.commit();
    return DevReply::ok(tagsOf(context, request.account, accid));
}

} // namespace

// The bound values follow the two halves of the condition: first b inside a's tags, then a inside
// b's. Swapping the arguments therefore gives the same result.
void contactTagsForgetFriendship(DevDatabase &db, const QString &a, const QString &b)
{
    db.run(QStringLiteral("DELETE FROM contact_tag_members WHERE (member = ? AND tag_id IN "
                          "(SELECT id FROM contact_tags WHERE owner = ?)) OR (member = ? AND tag_id IN "
                          "(SELECT id FROM contact_tags WHERE owner = ?))"),
           {b, a, a, b});
}

void addContactTagRoutes(DevRouter &router, DevContext &context)
{
    // AUTOINCREMENT keeps SQLite from handing a deleted tag's id to a later tag.
    context.db.ensure(QStringLiteral("CREATE TABLE IF NOT EXISTS contact_tags (id INTEGER PRIMARY KEY AUTOINCREMENT, "
                                     "owner TEXT NOT NULL, name TEXT NOT NULL, created_ms INTEGER NOT NULL, "
                                     "UNIQUE (owner, name))"));
    context.db.ensure(QStringLiteral("CREATE TABLE IF NOT EXISTS contact_tag_members (tag_id INTEGER NOT NULL, "
                                     "member TEXT NOT NULL, PRIMARY KEY (tag_id, member))"));
    // The primary key leads with tag_id, so lookups by member alone need an index of their own.
    context.db.ensure(QStringLiteral("CREATE INDEX IF NOT EXISTS contact_tag_members_member "
                                     "ON contact_tag_members (member)"));
    const QString tags = QStringLiteral("/api/v1/friends/tags");
    const auto route = [&router, &context](const char *method, const QString &pattern,
                                           DevReply (*handler)(DevContext &, DevRequest &)) {
        // The stored handler keeps a reference to the context, which must outlive the router's use
        // of it.
        router.add(QString::fromLatin1(method), pattern, DevAuth::Bearer,
                   [&context, handler](DevRequest &request) { return handler(context, request); });
    };
    route("GET", tags, tagsList);
    route("POST", tags, tagsCreate);
    route("PATCH", tags + QStringLiteral("/{}"), tagsRename);
    route("DELETE", tags + QStringLiteral("/{}"), tagsDelete);
    route("GET", tags + QStringLiteral("/{}/members"), tagMembersList);
    route("PUT", tags + QStringLiteral("/{}/members"), tagMembersReplace);
    route("GET", QStringLiteral("/api/v1/friends/{}/tags"), friendTagsList);
    route("PUT", QStringLiteral("/api/v1/friends/{}/tags"), friendTagsReplace);
}

} // namespace orvane
