/*
 * Serves a signed-in account's profile, avatar, limits, push setting and stickers, and the card
 * one account sees of another. Nickname and avatar come from the account record, the other members
 * from a profile_extras row that exists once the account has patched its profile; profileJson
 * joins the two. Changes are checked completely before anything is written, and a patch answers
 * with the profile read back. addProfileRoutes creates the tables the handlers query, so it has to
 * run before a request arrives.
 */
#include "devserver/server/dev_accounts.h"
#include "devserver/server/dev_context.h"
#include "devserver/server/dev_database.h"
#include "devserver/server/dev_router.h"
#include "devserver/server/dev_routes.h"
#include "devserver/server/routes_conversations_records.h"
#include "devserver/server/routes_friends_store.h"
#include "devserver/server/routes_profile_parts.h"
#include "imsdk_service/im_service_side.h"
#include "imsdk_service/service_settings.h"
#include "imsdk_service/service_teams.h"

#include <QDate>
#include <QSqlQuery>

namespace orvane {

namespace {

// In UTF-16 code units, as the client's editor counts (the same limit as at registration).
constexpr int kProfileNicknameMax = 64;
// Compared with the trimmed text, so spaces around it do not count.
constexpr int kProfileSignatureMax = 100;
constexpr int kProfilePlaceMax = 64;
constexpr int kProfilePcDays = 30;

// The profile's own texts beyond the account's nickname and avatar.
const char *const kProfileTexts[] = {"signature", "birthday", "region", "area"};

// Unset members are left out instead of sent as null, so callers test with contains(). The accid
// and nickname are present even for an unknown account, whose nickname is then empty.
Json profileJson(DevContext &context, const QString &accid)
{
    const auto account = context.accounts.byAccid(accid);
    Json out = Json::object();
    out["accid"] = utf8(accid);
    out["nickname"] = utf8(account ? account->nickname : QString());
    if (account && !account->avatar.isEmpty())
        out["avatar_url"] = utf8(account->avatar);
    QSqlQuery query = context.db.run(
        QStringLiteral("SELECT signature, birthday, region, area, gender FROM profile_extras WHERE accid = ?"), {accid});
    if (query.next()) {
        // Columns 0 to 3 must stay in the order of kProfileTexts, with gender after them as column
        // 4; a text added to one needs the same place in the other.
        for (int i = 0; i < 4; ++i) {
            if (!query.value(i).isNull())
                out[kProfileTexts[i]] = utf8(query.value(i).toString());
        }
        if (!query.value(4).isNull())
            out["gender"] = query.value(4).toInt();
    }
    return out;
}

// The refusal of one profile member, or an empty text when it may be stored.
QString profileRefusal(const DevRequest &request, const char *key)
{
    const QString value = request.text(key).trimmed();
    if (!qstrcmp(key, "birthday")) {
        const QDate date = QDate::fromString(value, Qt::ISODate);
        // An empty birthday passes because it clears the stored one. Otherwise 1900-01-01 up to
        // the server's current date is accepted: 1899-12-31, tomorrow and 2023-02-30 are refused.
        if (!value.isEmpty() && (!date.isValid() || date.year() < 1900 || date > QDate::currentDate()))
            return QStringLiteral("生日格式不正确");
        return QString();
    }
    // Region and area share the place limit: 64 units pass and 65 are refused, while a signature
    // may have 100.
    const int max = !qstrcmp(key, "signature") ? kProfileSignatureMax : kProfilePlaceMax;
    return value.size() > max ? QStringLiteral("内容过长") : QString();
}

DevReply profileGet(DevContext &context, DevRequest &request)
{
    return DevReply::ok(profileJson(context, request.account));
}

// Changes the members the body names and keeps the others. Checks and writes are separate passes,
// so a bad area cannot leave a new signature stored.
DevReply profilePatch(DevContext &context, DevRequest &request)
{
    if (!request.body.is_object())
        return devBadInput();
    for (const char *key : {"nickname", "signature", "birthday", "region", "area"}) {
        if (!devTextOrAbsent(request, key))
            return devBadInput();
    }
    // Null is let through because it clears the gender. Otherwise the value must be the integer 0,
    // 1 or 2; 1.0 parses as a floating-point number and is refused.
    if (request.has("gender") && !request.body.at("gender").is_null()) {
        const Json &gender = request.body.at("gender");
        if (!gender.is_number_integer() || gender.get<qint64>() < 0 || gender.get<qint64>() > 2)
            return devBadInput(QStringLiteral("性别取值无效"));
    }
    // The new nickname is set on this local record and is stored by accounts.update below, so a
    // refusal in between drops it.
    auto account = context.accounts.byAccid(request.account);
    if (!account)
        return DevReply::fail(404, 404, QStringLiteral("用户不存在"));
    if (request.has("nickname")) {
        const QString nickname = request.text("nickname").trimmed();
        if (nickname.isEmpty())
            return devBadInput(QStringLiteral("昵称不能为空"));
        if (nickname.size() > kProfileNicknameMax)
            return devBadInput(QStringLiteral("昵称过长"));
        account->nickname = nickname;
    }
    for (const char *key : kProfileTexts) {
        if (request.has(key)) {
            const QString refusal = profileRefusal(request, key);
            if (!refusal.isEmpty())
                return devBadInput(refusal);
        }
    }
    DevDatabase::Transaction transaction(context.db);
    // The UPDATEs below change nothing when the row is missing. IGNORE leaves an existing row and
    // its values alone.
    context.db.run(QStringLiteral("INSERT OR IGNORE INTO profile_extras (accid) VALUES (?)"), {request.account});
    for (const char *key : kProfileTexts) {
        if (!request.has(key))
            continue;
        // A region of two spaces trims to empty, is stored as NULL and then disappears from
        // profileJson's answer.
        const QString value = request.text(key).trimmed();
        // The column name comes from the fixed list above, never from the request.
        context.db.run(QStringLiteral("UPDATE profile_extras SET %1 = ? WHERE accid = ?").arg(QLatin1String(key)),
                       {value.isEmpty() ? QVariant() : QVariant(value), request.account});
    }
    if (request.has("gender"))
        context.db.run(QStringLiteral("UPDATE profile_extras SET gender = ? WHERE accid = ?"),
                       {request.body.at("gender").is_null() ? QVariant() : QVariant(int(request.integer("gender"))),
                        request.account});
    context.accounts.update(*account);
    transaction.commit();
    // Read again from the store, so the client sees the trimmed values and the members it did not
    // send.
    return DevReply::ok(profileJson(context, request.account));
}

// Stores an address, not an image. An empty one is refused by profileUsableUrl, so an avatar can
// be replaced here but not removed.
DevReply profileAvatar(DevContext &context, DevRequest &request)
{
    if (!request.has("avatar_url") || !request.body.at("avatar_url").is_string())
        return devBadInput();
    const QString url = request.text("avatar_url").trimmed();
    // Tighter than the 1024 units profileUsableUrl allows: an address of 600 can be a sticker but
    // not an avatar.
    if (!profileUsableUrl(url) || url.size() > 512)
        return devBadInput(QStringLiteral("头像地址无效"));
    auto account = context.accounts.byAccid(request.account);
    if (!account)
        return DevReply::fail(404, 404, QStringLiteral("用户不存在"));
    account->avatar = url;
    DevDatabase::Transaction transaction(context.db);
    context.accounts.update(*account);
    transaction.commit();
    Json data = Json::object();
    data["avatar_url"] = utf8(url);
    return DevReply::ok(data);
}

// The account a card is asked for: by its id, or by its whole e-mail address (the "账号："
// people show each other). Addresses are kept trimmed and lower-cased and compared whole: a
// part of an address or a pattern finds nobody.
std::optional<DevAccount> profileCardAccount(DevContext &context, const QString &given)
{
    if (given.isEmpty())
        return std::nullopt;
    if (!given.contains(QLatin1Char('@')))
        return context.accounts.byAccid(given);
    return context.accounts.byEmail(given);
}

// Builds the card for the viewer in request.account, whose relation to the person decides which
// members it holds.
DevReply profileCard(DevContext &context, DevRequest &request)
{
    const auto account = profileCardAccount(context, request.args.value(0).trimmed());
    if (!account)
        return DevReply::fail(404, 404, QStringLiteral("用户不存在"));
    // The path may have held an e-mail address, so the comparisons and queries below use the id
    // from the record.
    const QString accid = account->accid;
    // Optional: when it is absent or blank, the group check below does not apply.
    const QString teamId = request.queryText(QStringLiteral("source_team_id")).trimmed();
    // A card opened from a group's member list is only for that group's members.
    if (!teamId.isEmpty()
        && (!context.im->teams().member(teamId, request.account) || !context.im->teams().member(teamId, accid)))
        return DevReply::fail(403, 403, QStringLiteral("你不在该群中"));
    const bool self = accid == request.account;
    const bool isFriend = devAreFriends(context.db, request.account, accid);
    // Signature and gender are the parts taken from it; birthday, region and area stay off the
    // card, even for friends.
    const Json profile = profileJson(context, accid);
    Json out = Json::object();
    out["accid"] = utf8(accid);
    out["nickname"] = utf8(account->nickname);
    if (!account->avatar.isEmpty())
        out["avatar_url"] = utf8(account->avatar);
    if (profile.contains("signature"))
        out["sign"] = profile["signature"];
    // The e-mail address is for the person and their friends only.
    if (self || isFriend)
        out["email"] = utf8(account->email);
    out["friend"] = isFriend;
    if (profile.contains("gender"))
        out["gender"] = profile["gender"];
    // Remark and star are the viewer's own notes: the row read has the viewer as owner and the
    // person as peer. Swapping the two would show the viewer what the other person wrote.
    if (isFriend) {
        QSqlQuery query = context.db.run(
            QStringLiteral("SELECT remark, starred FROM friend_links WHERE owner = ? AND peer = ?"),
            {request.account, accid});
        if (query.next()) {
            out["starred"] = query.value(1).toInt() != 0;
            if (!query.value(0).isNull())
                out["remark"] = utf8(query.value(0).toString());
        }
    }
    return DevReply::ok(out);
}

// Both parameters are unnamed because the answer is the same for each account.
DevReply profileLimits(DevContext &, DevRequest &)
{
    Json level = Json::object();
    level["pc_days"] = kProfilePcDays;
    Json data = Json::object();
    data["level"] = level;
    return DevReply::ok(data);
}

// "need" has to be a JSON boolean; 1 or "true" is refused. The setting belongs to the messaging
// service, so the write is wrapped in that service's transaction and not in one of context.db.
DevReply profilePushDesktop(DevContext &context, DevRequest &request)
{
    if (!request.has("need") || !request.body.at("need").is_boolean())
        return devBadInput();
    auto batch = context.im->transaction();
    context.im->settings().setPushMobileOnDesktopOnline(request.account, request.body.at("need").get<bool>());
    batch.commit();
    return DevReply::ok();
}

} // namespace

void addProfileRoutes(DevRouter &router, DevContext &context)
{
    // profileCard checks friendship and reads friend_links, so the friend tables are needed here
    // too.
    ensureFriendTables(context.db);
    context.db.ensure(QStringLiteral("CREATE TABLE IF NOT EXISTS profile_extras (accid TEXT PRIMARY KEY, "
                                     "signature TEXT, birthday TEXT, region TEXT, area TEXT, gender INTEGER)"));
    // The sticker handlers work on this table but do not create it. AUTOINCREMENT keeps a deleted
    // sticker's id from being given to a later one.
    context.db.ensure(QStringLiteral("CREATE TABLE IF NOT EXISTS profile_stickers (id INTEGER PRIMARY KEY "
                                     "AUTOINCREMENT, owner TEXT NOT NULL, url TEXT NOT NULL, created_ms INTEGER NOT NULL)"));
    // Adapts a plain handler function to the router. The context is captured by reference and must
    // outlive the router's handlers. Bearer applies to each route below, and the handlers rely on
    // request.account being the caller.
    const auto route = [&router, &context](const char *method, const QString &pattern,
                                           DevReply (*handler)(DevContext &, DevRequest &)) {
        router.add(QString::fromLatin1(method), pattern, DevAuth::Bearer,
                   [&context, handler](DevRequest &request) { return handler(context, request); });
    };
    route("GET", QStringLiteral("/api/v1/me/profile"), profileGet);
    route("PATCH", QStringLiteral("/api/v1/me/profile"), profilePatch);
    route("PUT", QStringLiteral("/api/v1/me/avatar"), profileAvatar);
    route("GET", QStringLiteral("/api/v1/users/{}/card"), profileCard);
    route("GET", QStringLiteral("/api/v1/me/limits"), profileLimits);
    route("PATCH", QStringLiteral("/api/v1/me/push-desktop"), profilePushDesktop);
    route("GET", QStringLiteral("/api/v1/me/stickers"), stickersList);
    route("POST", QStringLiteral("/api/v1/me/stickers"), stickersAdd);
    route("DELETE", QStringLiteral("/api/v1/me/stickers/{}"), stickersDelete);
}

} // namespace orvane
