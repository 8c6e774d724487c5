/*
 * Serves the caller's friend list, remarks, stars and block list, and tells IM clients about
 * changes to them. Lists are built whole and then cut into a page by peoplePageOf and peoplePaged.
 * The handlers that change something check the input, write in a transaction, commit, and only
 * then push; a star change pushes nothing. A friendship is two friend_links rows, so a remark or
 * star touches the caller's row alone, while deleting removes both.
 */
#include "devserver/server/dev_accounts.h"
#include "devserver/server/dev_context.h"
#include "devserver/server/dev_database.h"
#include "devserver/server/dev_request.h"
#include "devserver/server/routes_conversations_records.h"
#include "devserver/server/routes_friends_store.h"
#include "devserver/server/routes_tags.h"
#include "imsdk_service/im_service_side.h"
#include "imsdk_service/service_notices.h"
#include "imsdk_wire/service_connection.h"

#include <QSqlQuery>
#include <algorithm>

namespace orvane {

namespace {

// Compared with QString::size() after trimming, so it counts UTF-16 units: a character outside the
// basic plane, such as most emoji, uses two of the 64.
constexpr int kPeopleRemarkMax = 64;

// The shared answer for a person who is not a friend and for an unusable path argument.
DevReply peopleNotFriend() { return DevReply::fail(404, 404, QStringLiteral("对方不是你的好友")); }

// A page of a sorted list: "page_token" is the offset of the page, "limit" its size.
struct PeoplePage
{
    // Counts items, not pages.
    qsizetype offset = 0;
    qsizetype size = 0;
    // Cleared by a bad token or limit. Callers must test it first, since the offset of an invalid
    // page may be negative.
    bool valid = true;
};

// `fallback` is the page size when the query gives no limit. An empty token means the first page.
PeoplePage peoplePageOf(const DevRequest &request, qsizetype fallback)
{
    PeoplePage page;
    page.size = fallback;
    const QString token = request.queryText(QStringLiteral("page_token"));
    if (!token.isEmpty()) {
        bool ok = false;
        // For a token such as "abc" the conversion yields 0 with ok false, so the request is
        // refused instead of quietly restarting at the first page.
        page.offset = token.toLongLong(&ok);
        page.valid = ok && page.offset >= 0;
    }
    if (request.query.hasQueryItem(QStringLiteral("limit"))) {
        const auto limit = devPositiveId(request.queryText(QStringLiteral("limit")));
        // Combined with the earlier result so that a good limit cannot hide a bad token.
        page.valid = page.valid && limit.has_value();
        page.size = std::min<qsizetype>(limit.value_or(fallback), 200);
    }
    return page;
}

// An offset past the end is no error: it gives empty items and has_more false.
Json peoplePaged(const QList<Json> &all, const PeoplePage &page)
{
    Json items = Json::array();
    for (qsizetype i = page.offset; i < all.size() && i < page.offset + page.size; ++i)
        items.push_back(all[i]);
    Json data = Json::object();
    data["items"] = items;
    // With 250 entries, offset 100 and size 100, 200 is below 250, so next_token is "200". The
    // page at 200 holds the last 50 entries, and 300 is not below 250, so it carries no token.
    const bool more = page.offset + page.size < all.size();
    data["has_more"] = more;
    if (more)
        data["next_token"] = utf8(QString::number(page.offset + page.size));
    return data;
}

// Lower case makes "Bob" and "bob" sort alike, and trimming keeps leading spaces from moving a
// name to the front.
QString peopleSortKey(const QString &name) { return name.trimmed().toLower(); }

// The key "alice" gives "A"; a digit, a Chinese character or an empty key gives "#".
QString peopleSortLetter(const QString &key)
{
    const QChar first = key.isEmpty() ? QChar() : key.at(0).toUpper();
    return first >= QLatin1Char('A') && first <= QLatin1Char('Z') ? QString(first) : QStringLiteral("#");
}

// The accid path argument of a person the caller may name: not empty, not the caller.
std::optional<QString> peopleTarget(const DevRequest &request)
{
    // Gives none for a blank argument or one longer than 64 characters; whether the person exists
    // is left to the callers' own lookups.
    const QString accid = request.args.value(0).trimmed();
    if (accid.isEmpty() || accid.size() > 64)
        return std::nullopt;
    return accid;
}

// Reads the row back after a remark or star change, as `owner` sees it. The "remark" key is left
// out while the column is NULL.
Json peopleMarkJson(DevContext &context, const QString &owner, const QString &peer)
{
    QSqlQuery query = context.db.run(
        QStringLiteral("SELECT remark, starred FROM friend_links WHERE owner = ? AND peer = ?"), {owner, peer});
    Json data = Json::object();
    data["accid"] = utf8(peer);
    if (query.next()) {
        data["starred"] = query.value(1).toInt() != 0;
        if (!query.value(0).isNull())
            data["remark"] = utf8(query.value(0).toString());
    }
    return data;
}

} // namespace

// `kind` is a ServiceFriendEvent::Kind passed as an int, so the header can declare this without
// the service types. It is cast back unchecked, so callers must pass the value of a real
// enumerator.
void friendsPushChange(DevContext &context, const QString &account, int kind, const QString &other)
{
    ServiceFriendEvent event;
    event.kind = static_cast<ServiceFriendEvent::Kind>(kind);
    event.accountId = other;
    event.friendInfo.accountId = other;
    event.friendInfo.createTime = context.im->nowMs();
    event.friendInfo.updateTime = event.friendInfo.createTime;
    event.deletionType = NimFriendDeletionType::ByMe;
    context.im->notices().pushFriendEvent(account, event);
}

QList<Json> devFriendItems(DevContext &context, const QString &owner, const std::function<bool(const QString &)> &keep)
{
    QSqlQuery query =
        context.db.run(QStringLiteral("SELECT peer, remark, starred FROM friend_links WHERE owner = ?"), {owner});
    QList<Json> all;
    while (query.next()) {
        const QString peer = query.value(0).toString();
        // Asked before the account lookup, so a peer that is filtered out costs no further work.
        if (keep && !keep(peer))
            continue;
        const auto account = context.accounts.byAccid(peer);
        Json item = Json::object();
        item["accid"] = utf8(peer);
        // A peer whose account cannot be found stays in the list with an empty nickname.
        item["nickname"] = utf8(account ? account->nickname : QString());
        if (account && !account->avatar.isEmpty())
            item["avatar_url"] = utf8(account->avatar);
        if (!query.value(1).isNull())
            item["remark"] = utf8(query.value(1).toString());
        item["starred"] = query.value(2).toInt() != 0;
        // The list sorts by the name the owner sees: the remark, or the nickname when the remark
        // is NULL or blank. Nickname "zoe" with remark "Amy" gets the key "amy" and the letter
        // "A".
        const QString shown = query.value(1).isNull() || query.value(1).toString().trimmed().isEmpty()
                                  ? (account ? account->nickname : QString())
                                  : query.value(1).toString();
        const QString key = peopleSortKey(shown);
        item["sort_letter"] = utf8(peopleSortLetter(key));
        item["sort_key"] = utf8(key);
        all.append(item);
    }
    // Equal names are ordered by accid, so the order does not depend on how the database returned
    // the rows; pages are offsets into a list rebuilt on each call and would otherwise repeat or
    // skip people. Both keys must be strings on every item, because the comparison takes
    // references to them.
    std::stable_sort(all.begin(), all.end(), [](const Json &a, const Json &b) {
        return std::tie(a["sort_key"].get_ref<const std::string &>(), a["accid"].get_ref<const std::string &>())
               < std::tie(b["sort_key"].get_ref<const std::string &>(), b["accid"].get_ref<const std::string &>());
    });
    return all;
}

DevReply friendsList(DevContext &context, DevRequest &request)
{
    const PeoplePage page = peoplePageOf(request, 100);
    if (!page.valid)
        return devBadInput();
    return DevReply::ok(peoplePaged(devFriendItems(context, request.account), page));
}

DevReply friendsDelete(DevContext &context, DevRequest &request)
{
    const auto peer = peopleTarget(request);
    if (!peer || !devAreFriends(context.db, request.account, *peer))
        return peopleNotFriend();
    DevDatabase::Transaction transaction(context.db);
    // Both directions go at once, and with them each side's remark and star. The tags are dealt
    // with in the same transaction.
    context.db.run(QStringLiteral("DELETE FROM friend_links WHERE (owner = ? AND peer = ?) OR (owner = ? AND peer = ?)"),
                   {request.account, *peer, *peer, request.account});
    contactTagsForgetFriendship(context.db, request.account, *peer);
    transaction.commit();
    // Each side is told separately, with the other as the account concerned.
    friendsPushChange(context, request.account, int(ServiceFriendEvent::Kind::FriendDeleted), *peer);
    friendsPushChange(context, *peer, int(ServiceFriendEvent::Kind::FriendDeleted), request.account);
    return DevReply::ok();
}

DevReply friendsSetRemark(DevContext &context, DevRequest &request)
{
    const auto peer = peopleTarget(request);
    if (!request.body.is_object() || !request.has("remark") || !devTextOrAbsent(request, "remark"))
        return devBadInput();
    const QString remark = request.text("remark").trimmed();
    if (remark.size() > kPeopleRemarkMax)
        return devBadInput(QStringLiteral("备注过长"));
    // Checked after the input, so an overlong remark is reported as such even when the person is
    // no friend.
    if (!peer || !devAreFriends(context.db, request.account, *peer))
        return peopleNotFriend();
    DevDatabase::Transaction transaction(context.db);
    // A blank remark is stored as NULL, which makes the friend list fall back to the nickname.
    context.db.run(QStringLiteral("UPDATE friend_links SET remark = ? WHERE owner = ? AND peer = ?"),
                   {remark.isEmpty() ? QVariant() : QVariant(remark), request.account, *peer});
    transaction.commit();
    // Only the caller is told, because the remark lives in the caller's own row.
    friendsPushChange(context, request.account, int(ServiceFriendEvent::Kind::FriendInfoChanged), *peer);
    return DevReply::ok(peopleMarkJson(context, request.account, *peer));
}

DevReply friendsSetStar(DevContext &context, DevRequest &request)
{
    const auto peer = peopleTarget(request);
    // Only a JSON boolean is accepted; 0, 1 or "true" is bad input.
    if (!request.has("starred") || !request.body.at("starred").is_boolean())
        return devBadInput();
    if (!peer || !devAreFriends(context.db, request.account, *peer))
        return peopleNotFriend();
    DevDatabase::Transaction transaction(context.db);
    context.db.run(QStringLiteral("UPDATE friend_links SET starred = ? WHERE owner = ? AND peer = ?"),
                   {request.body.at("starred").get<bool>() ? 1 : 0, request.account, *peer});
    transaction.commit();
    return DevReply::ok(peopleMarkJson(context, request.account, *peer));
}

DevReply blocksList(DevContext &context, DevRequest &request)
{
    const PeoplePage page = peoplePageOf(request, 50);
    if (!page.valid)
        return devBadInput();
    // Newest block first, with the accid settling equal times so that offsets stay steady between
    // pages.
    QSqlQuery query = context.db.run(
        QStringLiteral("SELECT blocked FROM friend_blocks WHERE owner = ? ORDER BY created_ms DESC, blocked"),
        {request.account});
    QList<Json> all;
    while (query.next()) {
        const QString blocked = query.value(0).toString();
        const auto account = context.accounts.byAccid(blocked);
        Json item = Json::object();
        item["accid"] = utf8(blocked);
        item["nickname"] = utf8(account ? account->nickname : QString());
        if (account && !account->avatar.isEmpty())
            item["avatar_url"] = utf8(account->avatar);
        all.append(item);
    }
    return DevReply::ok(peoplePaged(all, page));
}

DevReply blocksAdd(DevContext &context, DevRequest &request)
{
    if (!request.has("accid") || !request.body.at("accid").is_string())
        return devBadInput();
    const QString accid = request.text("accid").trimmed();
    if (accid.isEmpty())
        return devBadInput();
    if (accid == request.account)
        return devBadInput(QStringLiteral("不能把自己加入黑名单"));
    // Blocking needs an existing account, while blocksRemove needs only the block row, so a block
    // can be lifted even when the account is no longer found.
    if (!context.accounts.byAccid(accid))
        return DevReply::fail(404, 404, QStringLiteral("用户不存在"));
    DevDatabase::Transaction transaction(context.db);
    // Blocking someone twice keeps the first row and its time, so the entry does not move up the
    // list; the caller still gets a push and a success reply. The friend_links rows are left
    // alone.
    context.db.run(QStringLiteral("INSERT OR IGNORE INTO friend_blocks (owner, blocked, created_ms) VALUES (?, ?, ?)"),
                   {request.account, accid, context.im->nowMs()});
    transaction.commit();
    friendsPushChange(context, request.account, int(ServiceFriendEvent::Kind::BlockListAdded), accid);
    return DevReply::ok();
}

DevReply blocksRemove(DevContext &context, DevRequest &request)
{
    const auto accid = peopleTarget(request);
    if (!accid || !devHasBlocked(context.db, request.account, *accid))
        return DevReply::fail(404, 404, QStringLiteral("对方不在黑名单中"));
    DevDatabase::Transaction transaction(context.db);
    context.db.run(QStringLiteral("DELETE FROM friend_blocks WHERE owner = ? AND blocked = ?"), {request.account, *accid});
    transaction.commit();
    friendsPushChange(context, request.account, int(ServiceFriendEvent::Kind::BlockListRemoved), *accid);
    return DevReply::ok();
}

} // namespace orvane
