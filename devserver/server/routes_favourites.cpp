/*
 * Keeps an account's saved items in one table and serves them over bearer routes that list,
 * create, read, change and delete them. addFavouriteRoutes makes the table and binds the handlers
 * to the shared context. Reads, updates and deletes filter on the requesting account, so another
 * account's id answers just like a missing one. Rows become JSON in favJson, which reads the
 * columns of kFavColumns by position. Writes run in a transaction, and create and update answer
 * with the row read back from the table.
 */
#include "devserver/server/dev_context.h"
#include "devserver/server/dev_database.h"
#include "devserver/server/dev_router.h"
#include "devserver/server/dev_routes.h"
#include "devserver/server/routes_conversations_records.h"
#include "devserver/server/routes_profile_parts.h"
#include "imsdk_service/im_service_side.h"

#include <QSet>
#include <QSqlQuery>

namespace orvane {

namespace {

constexpr int kFavTitleMax = 255;
constexpr int kFavTagsMax = 255;
constexpr int kFavContentMax = 10000;
// Matching is exact and case-sensitive. favList trims its filter before the lookup, while
// favCreate compares the text as it was sent.
const QSet<QString> kFavTypes = {QStringLiteral("text"), QStringLiteral("link"), QStringLiteral("image"),
                                 QStringLiteral("file")};
const QSet<QString> kFavSources = {QStringLiteral("chat"), QStringLiteral("group"), QStringLiteral("moment"),
                                   QStringLiteral("web")};
// The order is a contract with favJson, which reads these as values 0 to 8. A column put in the
// middle would shift the later ones.
const QString kFavColumns =
    QStringLiteral("id, fav_type, title, content, url, size_bytes, tags, source, created_ms");

// The query must already stand on a row selected with kFavColumns. A null column leaves its key
// out of the object instead of sending null.
Json favJson(const QSqlQuery &query)
{
    Json out = Json::object();
    out["id"] = query.value(0).toLongLong();
    out["fav_type"] = utf8(query.value(1).toString());
    // Columns 2, 3 and 4 follow this order, so texts[i] belongs to value(2 + i).
    const char *const texts[] = {"title", "content", "url"};
    for (int i = 0; i < 3; ++i) {
        if (!query.value(2 + i).isNull())
            out[texts[i]] = utf8(query.value(2 + i).toString());
    }
    // A stored size of 0 is still sent; only a null column is left out.
    if (!query.value(5).isNull())
        out["size_bytes"] = query.value(5).toLongLong();
    if (!query.value(6).isNull())
        out["tags"] = utf8(query.value(6).toString());
    out["source"] = utf8(query.value(7).toString());
    out["created_at"] = utf8(devIsoTime(query.value(8).toLongLong()));
    return out;
}

// The account's favourite of that path id; none for another account's or a missing one.
std::optional<Json> favFind(DevContext &context, const QString &owner, const QString &idText)
{
    // A malformed id ends here as none, so callers give it the same 404 as an unknown one.
    const auto id = devPositiveId(idText);
    if (!id)
        return std::nullopt;
    QSqlQuery query = context.db.run(
        QStringLiteral("SELECT ") + kFavColumns + QStringLiteral(" FROM favourites WHERE id = ? AND owner = ?"),
        {*id, owner});
    if (!query.next())
        return std::nullopt;
    return favJson(query);
}

DevReply favNotFound() { return DevReply::fail(404, 404, QStringLiteral("收藏不存在")); }

// Text that trims to nothing becomes SQL NULL, which favJson then leaves out. This is how a blank
// title or tags value in favUpdate clears the stored one.
QVariant favOptionalText(const DevRequest &request, const char *key)
{
    const QString value = request.text(key).trimmed();
    return value.isEmpty() ? QVariant() : QVariant(value);
}

// Pages run from the newest id down, and the cursor is the last id already sent. With ids 9 to 1
// and a limit of 2, the query fetches 9, 8 and 7, sends 9 and 8, and gives next_cursor 8; the next
// page asks for id < 8 and starts at 7.
DevReply favList(DevContext &context, DevRequest &request)
{
    const QString type = request.queryText(QStringLiteral("fav_type")).trimmed();
    if (!type.isEmpty() && !kFavTypes.contains(type))
        return devBadInput();
    qint64 limit = 20;
    // Without a cursor the largest qint64 stands in, so the first page can use the same "id < ?"
    // statement as the later ones.
    qint64 cursor = std::numeric_limits<qint64>::max();
    if (request.query.hasQueryItem(QStringLiteral("limit"))) {
        const auto given = devPositiveId(request.queryText(QStringLiteral("limit")));
        if (!given)
            return devBadInput();
        // A limit above the cap is lowered, not refused: 500 reads as 100.
        limit = std::min<qint64>(*given, 100);
    }
    if (request.query.hasQueryItem(QStringLiteral("cursor"))) {
        const auto given = devPositiveId(request.queryText(QStringLiteral("cursor")));
        if (!given)
            return devBadInput();
        cursor = *given;
    }
    // The 0 or 1 flag switches the type filter off or on inside one fixed statement. One row more
    // than the limit is fetched to learn whether another page follows.
    QSqlQuery query = context.db.run(QStringLiteral("SELECT ") + kFavColumns
                                         + QStringLiteral(" FROM favourites WHERE owner = ? AND id < ? AND "
                                                          "(? = 0 OR fav_type = ?) ORDER BY id DESC LIMIT ?"),
                                     {request.account, cursor, type.isEmpty() ? 0 : 1, type, limit + 1});
    Json items = Json::array();
    bool more = false;
    while (query.next()) {
        // The extra row only proves that more exist and is not sent, so items.back() below is
        // still the last row of this page.
        if (qint64(items.size()) == limit) {
            more = true;
            break;
        }
        items.push_back(favJson(query));
    }
    Json data = Json::object();
    data["items"] = items;
    if (more)
        data["next_cursor"] = items.back()["id"];
    return DevReply::ok(data);
}

// Input is checked in full before the transaction opens. A repeated client id answers with the row
// stored the first time, even when the other fields now differ.
DevReply favCreate(DevContext &context, DevRequest &request)
{
    for (const char *key : {"fav_type", "client_fav_id", "title", "content", "url", "source"}) {
        if (!devTextOrAbsent(request, key))
            return devBadInput();
    }
    // An absent or null size is allowed; a fraction such as 1.5 or a negative number is refused.
    // The has() test comes first because at() throws on a missing key.
    if (request.has("size_bytes") && !request.body.at("size_bytes").is_null()
        && (!request.body.at("size_bytes").is_number_integer() || request.integer("size_bytes") < 0))
        return devBadInput();
    const QString type = request.text("fav_type");
    const QString clientId = request.text("client_fav_id").trimmed();
    const QString source = request.text("source");
    const QString url = request.text("url").trimmed();
    const QString content = request.text("content");
    if (!kFavTypes.contains(type) || !kFavSources.contains(source) || clientId.isEmpty() || clientId.size() > 128)
        return devBadInput();
    // These sizes count UTF-16 units, so a character outside the basic plane uses two. The title
    // is measured trimmed, as it is stored; content is measured and stored with its outer spaces.
    if (request.text("title").trimmed().size() > kFavTitleMax || content.size() > kFavContentMax)
        return devBadInput(QStringLiteral("内容过长"));
    // A text favourite needs content that is not blank; the other types need a usable url, and
    // their content may be empty.
    if (type == QLatin1String("text") ? content.trimmed().isEmpty() : !profileUsableUrl(url))
        return devBadInput(QStringLiteral("收藏内容无效"));
    DevDatabase::Transaction transaction(context.db);
    // The same client id is the same favourite: a retried create does not add a second one.
    auto id = context.db.scalar(QStringLiteral("SELECT id FROM favourites WHERE owner = ? AND client_fav_id = ?"),
                                {request.account, clientId});
    if (!id) {
        context.db.run(QStringLiteral("INSERT INTO favourites (owner, client_fav_id, fav_type, title, content, url, "
                                      "size_bytes, source, created_ms) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                       {request.account, clientId, type, favOptionalText(request, "title"),
                        content.isEmpty() ? QVariant() : QVariant(content), url.isEmpty() ? QVariant() : QVariant(url),
                        request.has("size_bytes") && !request.body.at("size_bytes").is_null()
                            ? QVariant(request.integer("size_bytes"))
                            : QVariant(),
                        source, context.im->nowMs()});
        // This is the connection's latest insert, so it must be read before anything else is
        // inserted.
        id = context.db.scalar(QStringLiteral("SELECT last_insert_rowid()"));
    }
    transaction.commit();
    // favFind takes the id as path text. The fallback 0 is an id AUTOINCREMENT does not hand out,
    // so a missing id ends in favNotFound.
    const auto item = favFind(context, request.account, id.value_or(QVariant(0)).toString());
    return item ? DevReply::ok(*item) : favNotFound();
}

DevReply favDetail(DevContext &context, DevRequest &request)
{
    const auto item = favFind(context, request.account, request.args.value(0));
    return item ? DevReply::ok(*item) : favNotFound();
}

// A key that is absent leaves its column alone, while one that is present but blank sets it to
// NULL. Tags can be set only here, since favCreate does not store them.
DevReply favUpdate(DevContext &context, DevRequest &request)
{
    if (!request.body.is_object() || !devTextOrAbsent(request, "title") || !devTextOrAbsent(request, "tags"))
        return devBadInput();
    if (request.text("title").trimmed().size() > kFavTitleMax || request.text("tags").trimmed().size() > kFavTagsMax)
        return devBadInput(QStringLiteral("内容过长"));
    // This also vets the path text, so the plain toLongLong below reads an id that was already
    // accepted.
    if (!favFind(context, request.account, request.args.value(0)))
        return favNotFound();
    DevDatabase::Transaction transaction(context.db);
    const qint64 id = request.args.value(0).toLongLong();
    if (request.has("title"))
        context.db.run(QStringLiteral("UPDATE favourites SET title = ? WHERE id = ? AND owner = ?"),
                       {favOptionalText(request, "title"), id, request.account});
    if (request.has("tags"))
        context.db.run(QStringLiteral("UPDATE favourites SET tags = ? WHERE id = ? AND owner = ?"),
                       {favOptionalText(request, "tags"), id, request.account});
    transaction.commit();
    return DevReply::ok(*favFind(context, request.account, request.args.value(0)));
}

DevReply favDelete(DevContext &context, DevRequest &request)
{
    // A DELETE that matches no row still succeeds in SQL, so the lookup is what gives a second
    // delete its 404.
    if (!favFind(context, request.account, request.args.value(0)))
        return favNotFound();
    DevDatabase::Transaction transaction(context.db);
    context.db.run(QStringLiteral("DELETE FROM favourites WHERE id = ? AND owner = ?"),
                   {request.args.value(0).toLongLong(), request.account});
    transaction.commit();
    return DevReply::ok();
}

} // namespace

void addFavouriteRoutes(DevRouter &router, DevContext &context)
{
    // AUTOINCREMENT does not reuse the id of a deleted row, so an old id or cursor cannot come to
    // mean a newer favourite. The UNIQUE pair lets two accounts use the same client id.
    context.db.ensure(QStringLiteral(
        "CREATE TABLE IF NOT EXISTS favourites (id INTEGER PRIMARY KEY AUTOINCREMENT, owner TEXT NOT NULL, "
        "client_fav_id TEXT NOT NULL, fav_type TEXT NOT NULL, title TEXT, content TEXT, url TEXT, size_bytes INTEGER, "
        "tags TEXT, source TEXT NOT NULL, created_ms INTEGER NOT NULL, UNIQUE (owner, client_fav_id))"));
    // The inner lambda copies the handler pointer but refers to context, which must outlive the
    // routes.
    const auto route = [&router, &context](const char *method, const QString &pattern,
                                           DevReply (*handler)(DevContext &, DevRequest &)) {
        router.add(QString::fromLatin1(method), pattern, DevAuth::Bearer,
                   [&context, handler](DevRequest &request) { return handler(context, request); });
    };
    route("GET", QStringLiteral("/api/v1/favorites"), favList);
    route("POST", QStringLiteral("/api/v1/favorites"), favCreate);
    route("GET", QStringLiteral("/api/v1/favorites/{}"), favDetail);
    route("PATCH", QStringLiteral("/api/v1/favorites/{}"), favUpdate);
    route("DELETE", QStringLiteral("/api/v1/favorites/{}"), favDelete);
}

} // namespace orvane
