/*
 * Turns calls about the signed-in user's profile, limits, push switch and stickers into HTTP
 * requests and parses the replies into records. A call builds its path, query or JSON body first,
 * hands them to request(), awaits the reply through json() or jsonAny(), and passes what comes
 * back to a record's parser. Nothing is cached here, so calls are independent of each other.
 * Arguments are taken by value because a coroutine may resume after the caller's own strings are
 * gone.
 */
#include "core/transport/core_exception.h"
#include "core/api/io_core_client.h"
#include "core/base/json_read.h"

namespace orvane {
namespace {

// Tests presence, not content: an empty string is still written as "", while an absent value
// leaves the key out of the body.
void profilePutIfGiven(Json &body, const char *key, const std::optional<QString> &value)
{
    if (value)
        body[key] = utf8(*value);
}

} // namespace

QCoro::Task<ProfileInfo> IoCoreClient::getProfile(QString token)
{
    co_return ProfileInfo::fromJson(co_await json(request("GET", QStringLiteral("/api/v1/me/profile"), token)));
}

QCoro::Task<ProfileInfo> IoCoreClient::patchProfile(QString token, std::optional<QString> nickname,
                                                    std::optional<QString> signature, std::optional<int> gender,
                                                    std::optional<QString> birthday, std::optional<QString> region,
                                                    std::optional<QString> area)
{
    // Starting from an explicit object matters when no argument is given: the body is then {}
    // rather than JSON null.
    Json body = Json::object();
    profilePutIfGiven(body, "nickname", nickname);
    profilePutIfGiven(body, "signature", signature);
    // The presence test is on the optional, so a gender of 0 is sent as well.
    if (gender)
        body["gender"] = *gender;
    profilePutIfGiven(body, "birthday", birthday);
    profilePutIfGiven(body, "region", region);
    profilePutIfGiven(body, "area", area);
    co_return ProfileInfo::fromJson(
        co_await json(request("PATCH", QStringLiteral("/api/v1/me/profile"), token, body)));
}

// The address comes before the token here, unlike in most calls; both are QString, so the compiler
// does not notice swapped arguments.
QCoro::Task<QString> IoCoreClient::setAvatarUrl(QString url, QString token)
{
    const Json body = {{"avatar_url", utf8(url)}};
    const Json reply = co_await json(request("PUT", QStringLiteral("/api/v1/me/avatar"), token, body));
    // Falls back to the submitted address when the reply has no "avatar_url" or holds something
    // other than a string there, such as null.
    if (const Json *kept = jsonMember(reply, "avatar_url"); kept && kept->is_string())
        co_return jsonText(*kept);
    co_return url;
}

QCoro::Task<UserCard> IoCoreClient::userCard(QString accid, QString token, QString sourceTeamId)
{
    const QString path = QStringLiteral("/api/v1/users/") + pathId(accid) + QStringLiteral("/card");
    TextPairs query;
    // A team id made only of spaces counts as none, and the trimmed form is what goes out: " 42 "
    // becomes source_team_id=42.
    if (const QString team = sourceTeamId.trimmed(); !team.isEmpty())
        query.append({QStringLiteral("source_team_id"), team});
    co_return UserCard::fromJson(co_await json(request("GET", path, token, std::nullopt, query)));
}

QCoro::Task<MyLimits> IoCoreClient::myLimits(QString token)
{
    co_return MyLimits::fromJson(co_await json(request("GET", QStringLiteral("/api/v1/me/limits"), token)));
}

QCoro::Task<void> IoCoreClient::setPushDesktopOnline(QString token, bool need)
{
    const Json body = {{"need", need}};
    co_await jsonAny(request("PATCH", QStringLiteral("/api/v1/me/push-desktop"), token, body));
}

QCoro::Task<QList<StickerItem>> IoCoreClient::stickersList(QString token)
{
    co_return parseStickerList(co_await jsonAny(request("GET", QStringLiteral("/api/v1/me/stickers"), token)));
}

QCoro::Task<StickerItem> IoCoreClient::stickerAdd(QString token, QString url)
{
    const Json body = {{"url", utf8(url)}};
    const auto item = StickerItem::tryParse(co_await json(request("POST", QStringLiteral("/api/v1/me/stickers"), token, body)));
    // The server has already answered the POST by now, so this failure concerns the reply's
    // content and does not prove that nothing was stored.
    if (!item)
        throw CoreException(0, QStringLiteral("登记失败"));
    co_return *item;
}

QCoro::Task<void> IoCoreClient::stickerDelete(QString token, qint64 stickerId)
{
    co_await jsonAny(request("DELETE", QStringLiteral("/api/v1/me/stickers/") + pathId(QString::number(stickerId)), token));
}

} // namespace orvane
