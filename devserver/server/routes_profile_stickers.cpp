/*
 * Keeps each account's sticker collection and holds the address check that avatars share. Lookups,
 * the count and the deletion filter by owner, so an account works on its own rows. Adding an
 * address twice answers with the sticker already stored.
 */
#include "devserver/server/dev_context.h"
#include "devserver/server/dev_database.h"
#include "devserver/server/dev_request.h"
#include "devserver/server/routes_conversations_records.h"
#include "devserver/server/routes_profile_parts.h"
#include "imsdk_service/im_service_side.h"

#include <QSqlQuery>
#include <QUrl>

namespace orvane {

namespace {

// Per account: with 299 stored another is accepted, with 300 it is refused.
constexpr int kProfileStickerMax = 300;

Json profileStickerJson(qint64 id, const QString &url)
{
    Json out = Json::object();
    out["id"] = id;
    out["url"] = utf8(url);
    return out;
}

} // namespace

bool profileUsableUrl(const QString &url)
{
    if (url.isEmpty() || url.size() > 1024 || url.contains(QLatin1Char('\n')) || url.contains(QLatin1Char('\r')))
        return false;
    // "/files/a.png" is a path on this server. "//host/a.png" would lead to another host, so it
    // goes on to the parser, which finds no scheme and refuses it.
    if (url.startsWith(QLatin1Char('/')) && !url.startsWith(QLatin1String("//")))
        return true;
    const QUrl parsed(url, QUrl::StrictMode);
    return parsed.isValid() && !parsed.host().isEmpty()
           && (parsed.scheme() == QLatin1String("http") || parsed.scheme() == QLatin1String("https"));
}

DevReply stickersList(DevContext &context, DevRequest &request)
{
    QSqlQuery query = context.db.run(
        QStringLiteral("SELECT id, url FROM profile_stickers WHERE owner = ? ORDER BY id"), {request.account});
    Json items = Json::array();
    while (query.next())
        items.push_back(profileStickerJson(query.value(0).toLongLong(), query.value(1).toString()));
    return DevReply::ok(items);
}

DevReply stickersAdd(DevContext &context, DevRequest &request)
{
    if (!request.has("url") || !request.body.at("url").is_string())
        return devBadInput();
    const QString url = request.text("url").trimmed();
    if (!profileUsableUrl(url))
        return devBadInput(QStringLiteral("表情地址无效"));
    DevDatabase::Transaction transaction(context.db);
    // Looked up before the limit is checked, so an account with a full collection still gets its
    // existing sticker back.
    if (const auto existing = context.db.scalar(
            QStringLiteral("SELECT id FROM profile_stickers WHERE owner = ? AND url = ?"), {request.account, url}))
        return DevReply::ok(profileStickerJson(existing->toLongLong(), url));
    const qint64 count = context.db.scalar(QStringLiteral("SELECT COUNT(*) FROM profile_stickers WHERE owner = ?"),
                                           {request.account})
                             .value_or(QVariant(0))
                             .toLongLong();
    if (count >= kProfileStickerMax)
        return DevReply::fail(400, 400, QStringLiteral("表情数量已达上限"));
    context.db.run(QStringLiteral("INSERT INTO profile_stickers (owner, url, created_ms) VALUES (?, ?, ?)"),
                   {request.account, url, context.im->nowMs()});
    // SQLite keeps this value per connection, so it must be read before another insert runs on the
    // same one.
    const qint64 id = context.db.scalar(QStringLiteral("SELECT last_insert_rowid()")).value_or(QVariant(0)).toLongLong();
    transaction.commit();
    return DevReply::ok(profileStickerJson(id, url));
}

DevReply stickersDelete(DevContext &context, DevRequest &request)
{
    // A malformed id gives the same 404 as an unknown one.
    const auto id = devPositiveId(request.args.value(0));
    // Another account's sticker is as unknown as a missing one.
    if (!id || !context.db.scalar(QStringLiteral("SELECT 1 FROM profile_stickers WHERE id = ? AND owner = ?"),
                                  {*id, request.account}))
        return DevReply::fail(404, 404, QStringLiteral("表情不存在"));
    DevDatabase::Transaction transaction(context.db);
    context.db.run(QStringLiteral("DELETE FROM profile_stickers WHERE id = ? AND owner = ?"), {*id, request.account});
    transaction.commit();
    return DevReply::ok();
}

} // namespace orvane
