/*
 * Turns sessions and account lists into JSON text and back. The writers leave out optional texts
 * that are empty, and the readers turn missing, empty or wrongly typed ones into none, so an empty
 * e-mail comes back as none. Text of the wrong shape gives no session, while a list keeps the
 * items that are usable.
 */
#include "app/session/session_records.h"

#include "core/base/json_in.h"

namespace orvane {
namespace {

std::optional<QString> nonEmptyJsonText(const Json &object, const char *key)
{
    const auto found = object.find(key);
    if (found == object.end() || !found->is_string())
        return std::nullopt;
    QString text = jsonText(*found);
    if (text.isEmpty())
        return std::nullopt;
    return text;
}

void putJsonTextIfSet(Json &object, const char *key, const std::optional<QString> &value)
{
    if (value && !value->isEmpty())
        object[key] = utf8(*value);
}

std::optional<Json> parseStoredSessionJson(const std::optional<QString> &text)
{
    // Absent and empty texts are sorted out before parsing, so a key that was never written reads
    // the same as a blank one.
    if (!text || text->isEmpty())
        return std::nullopt;
    return parseJsonIn(*text);
}

} // namespace

QString encodeStoredSession(const SessionInfo &session)
{
    Json object = Json::object();
    object["accid"] = utf8(session.accid);
    object["token"] = utf8(session.token);
    putJsonTextIfSet(object, "email", session.email);
    return qs(object.dump());
}

std::optional<SessionInfo> parseStoredSession(const std::optional<QString> &text)
{
    const std::optional<Json> json = parseStoredSessionJson(text);
    if (!json || !json->is_object())
        return std::nullopt;
    const auto accid = json->find("accid");
    const auto token = json->find("token");
    // Both must be present as strings, but an empty string passes, unlike in the account list,
    // where nonEmptyJsonText is used for the id.
    if (accid == json->end() || !accid->is_string() || token == json->end() || !token->is_string())
        return std::nullopt;
    return SessionInfo{jsonText(*accid), jsonText(*token), nonEmptyJsonText(*json, "email")};
}

QString encodeSavedAccounts(const QList<AccountInfo> &accounts)
{
    // The order of the items is kept, and it carries meaning: the most recent account stands
    // first.
    Json list = Json::array();
    for (const AccountInfo &account : accounts) {
        Json object = Json::object();
        object["accid"] = utf8(account.accid);
        putJsonTextIfSet(object, "email", account.email);
        putJsonTextIfSet(object, "nickname", account.nickname);
        putJsonTextIfSet(object, "avatar_url", account.avatarUrl);
        list.push_back(std::move(object));
    }
    return qs(list.dump());
}

QList<AccountInfo> decodeSavedAccounts(const std::optional<QString> &text)
{
    QList<AccountInfo> accounts;
    const std::optional<Json> json = parseStoredSessionJson(text);
    if (!json || !json->is_array())
        return accounts;
    for (const Json &item : *json) {
        if (!item.is_object())
            continue;
        std::optional<QString> accid = nonEmptyJsonText(item, "accid");
        // One unusable item costs only itself: [{"accid":"a"}, 5, {"accid":""}] reads as the
        // single account a.
        if (!accid)
            continue;
        accounts.append({*accid, nonEmptyJsonText(item, "email"), nonEmptyJsonText(item, "nickname"),
                         nonEmptyJsonText(item, "avatar_url")});
    }
    return accounts;
}

} // namespace orvane
