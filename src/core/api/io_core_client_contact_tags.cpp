/*
 * Manages contact tags and their links to friends. The tag calls build their paths from one root,
 * and replies become tag or friend lists, or a single tag that must have a positive id. The link
 * can be edited from both ends: by the friends of one tag or by the tags of one friend. Both
 * replace calls send the whole list they are given, so a caller changing one entry must pass the
 * others as well.
 */
#include "core/transport/core_exception.h"
#include "core/api/io_core_client.h"

namespace orvane {
namespace {

// Has no trailing slash, since it is also the address for listing and creating; contactTagPath
// adds the slash, so id 7 gives /api/v1/friends/tags/7.
const QString kContactTagsRoot = QStringLiteral("/api/v1/friends/tags");

// Tag ids are numbers, but they still pass through the path encoding like every id in a path.
QString contactTagPath(qint64 tagId)
{
    return kContactTagsRoot + QLatin1Char('/') + encodePathSegment(QString::number(tagId));
}

Json contactTagIdArray(const QList<qint64> &ids)
{
    // Starting from an array makes an empty list go out as [] and not as null. Order and
    // duplicates are kept: 3, 3, 7 is sent as [3,3,7].
    Json list = Json::array();
    for (const qint64 id : ids)
        list.push_back(id);
    return list;
}

// A tag the server did not really answer with must not reach a page: tag 0 would be sent back
// as a path and mixed up with real tags.
ContactTag keptContactTag(const Json &data)
{
    // A reply that is not an object is swapped for a default tag instead of being parsed, and the
    // id check then decides.
    const ContactTag tag = data.is_object() ? ContactTag::fromJson(data) : ContactTag{};
    // Status 0 is no HTTP status: the request was answered, but the answer holds no usable tag.
    if (tag.id <= 0)
        throw CoreException(0, QStringLiteral("分组标签保存失败，请刷新后重试"));
    return tag;
}

} // namespace

QCoro::Task<QList<ContactTag>> IoCoreClient::contactTagsList(QString token)
{
    co_return parseContactTagList(co_await jsonAny(request("GET", kContactTagsRoot, token)));
}

QCoro::Task<ContactTag> IoCoreClient::contactTagCreate(QString token, QString name)
{
    const Json body = {{"name", utf8(name)}};
    co_return keptContactTag(co_await jsonAny(request("POST", kContactTagsRoot, token, body)));
}

// The name comes before the tag id here, while the path takes the id and the body only the name.
QCoro::Task<ContactTag> IoCoreClient::contactTagRename(QString token, QString name, qint64 tagId)
{
    const Json body = {{"name", utf8(name)}};
    co_return keptContactTag(co_await jsonAny(request("PATCH", contactTagPath(tagId), token, body)));
}

QCoro::Task<void> IoCoreClient::contactTagDelete(QString token, qint64 tagId)
{
    co_await jsonAny(request("DELETE", contactTagPath(tagId), token));
}

QCoro::Task<QList<FriendInfo>> IoCoreClient::contactTagMembers(QString token, QString collation, qint64 tagId)
{
    TextPairs query;
    if (!collation.isEmpty())
        query.append({QStringLiteral("collation"), collation});
    const QString path = contactTagPath(tagId) + QStringLiteral("/members");
    co_return parseFriendInfoList(co_await jsonAny(request("GET", path, token, std::nullopt, query)));
}

QCoro::Task<QList<FriendInfo>> IoCoreClient::contactTagReplaceMembers(QString token, QList<qint64> friendIds,
                                                                      qint64 tagId)
{
    const Json body = {{"friend_ids", contactTagIdArray(friendIds)}};
    const QString path = contactTagPath(tagId) + QStringLiteral("/members");
    co_return parseFriendInfoList(co_await jsonAny(request("PUT", path, token, body)));
}

// The accid comes before the token in this method and the next. Both are QStrings, so swapping
// them compiles and would put the token in the URL.
QCoro::Task<QList<ContactTag>> IoCoreClient::friendContactTags(QString accid, QString token)
{
    const QString path = QStringLiteral("/api/v1/friends/") + pathId(accid) + QStringLiteral("/tags");
    co_return parseContactTagList(co_await jsonAny(request("GET", path, token)));
}

QCoro::Task<QList<ContactTag>> IoCoreClient::friendReplaceContactTags(QString accid, QString token,
                                                                      QList<qint64> tagIds)
{
    // An empty tagIds still sends the key with [], so the server is told of an empty set and not
    // of a missing field.
    const Json body = {{"tag_ids", contactTagIdArray(tagIds)}};
    const QString path = QStringLiteral("/api/v1/friends/") + pathId(accid) + QStringLiteral("/tags");
    co_return parseContactTagList(co_await jsonAny(request("PUT", path, token, body)));
}

} // namespace orvane
