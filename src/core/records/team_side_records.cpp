/*
 * Reads pins, history pages, joined teams and team lookups from JSON, and builds the body, query
 * and path of related requests. The parsers use readText where a key must hold text and
 * teamSideTextOf where another value may be taken in its text form. For pinning, teamPinIdentity
 * chooses which id names a message, and pinTeamMessageBody accepts the same pair of optional ids.
 * The functions share no state, so they can be called in any order.
 */
#include "core/records/team_side_records.h"

#include "core/transport/core_url.h"
#include "core/records/friend_records.h"
#include "core/base/json_read.h"

#include <QDateTime>

namespace orvane {
namespace {

// "2024-03-07T08:30:00.123Z", with three more digits when the microseconds are not zero.
QString teamSideIsoUtc(Instant time)
{
    // An Instant counts microseconds. Division rounds toward zero, so a time before 1970 leaves a
    // negative remainder and must borrow a millisecond: -1 gives 0 and -1, then -1 and 999,
    // written as 1969-12-31T23:59:59.999999Z.
    Instant millis = time / 1000;
    Instant micros = time % 1000;
    if (micros < 0) {
        millis -= 1;
        micros += 1000;
    }
    QString text = QDateTime::fromMSecsSinceEpoch(millis, Qt::UTC).toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.zzz"));
    // Padding to three digits keeps the place value: 5 microseconds after ".123" must read
    // ".123005", not ".1235".
    if (micros != 0)
        text += QStringLiteral("%1").arg(micros, 3, 10, QLatin1Char('0'));
    return text + QLatin1Char('Z');
}

// A missing key and a value without a text form both give an empty string, so callers cannot tell
// them apart.
QString teamSideTextOf(const Json &map, const char *key)
{
    const Json *value = jsonMember(map, key);
    return value ? jsonTextForm(*value, key).value_or(QString()) : QString();
}

} // namespace

TeamPinnedMessageSummary TeamPinnedMessageSummary::fromJson(const Json &map)
{
    TeamPinnedMessageSummary s;
    s.kind = readText(map, "kind").value_or(QString());
    s.text = readText(map, "text").value_or(QString());
    s.fromAccid = readText(map, "from_accid").value_or(QString());
    s.sentAt = readTime(map, "sent_at");
    // A blank id is stored as none, so it compares equal to a summary that never had the key.
    const QString serverId = teamSideTextOf(map, "server_msg_id").trimmed();
    if (!serverId.isEmpty())
        s.serverMsgId = serverId;
    return s;
}

// Writes the keys fromJson reads. A missing time is written as null, while a blank id leaves its
// key out; the id is trimmed again because the field is public and can be set without fromJson.
Json TeamPinnedMessageSummary::toJson() const
{
    Json out = {{"kind", utf8(kind)},
                {"text", utf8(text)},
                {"from_accid", utf8(fromAccid)},
                {"sent_at", sentAt ? Json(utf8(teamSideIsoUtc(*sentAt))) : Json()}};
    const QString serverId = serverMsgId.value_or(QString()).trimmed();
    if (!serverId.isEmpty())
        out["server_msg_id"] = utf8(serverId);
    return out;
}

TeamPinnedItem parseTeamPinnedItem(const Json &map)
{
    TeamPinnedItem item;
    // 0 stands for a missing id. A message that is not an object leaves the summary unset, but the
    // pin itself is kept.
    item.messageId = readNumber(map, "message_id").value_or(0);
    if (const Json *message = jsonMember(map, "message"); message && message->is_object())
        item.message = TeamPinnedMessageSummary::fromJson(*message);
    readText(map, "operator_accid"); // not kept; its type still counts
    return item;
}

QList<TeamPinnedItem> parseTeamPins(const Json &map)
{
    return parseItems(map, [](const Json &item) { return parseTeamPinnedItem(item); });
}

std::optional<TeamPinIdentity> teamPinIdentity(const ChatMessage &message)
{
    // The numeric id counts only on a core-backed message and above 0. A message with id 42 that
    // is not core-backed and has the IM id " abc " is named by "abc" instead.
    if (message.coreBacked && message.id > 0)
        return TeamPinIdentity{message.id, std::nullopt};
    const QString serverId = message.serverMsgId.value_or(QString()).trimmed();
    if (!serverId.isEmpty())
        return TeamPinIdentity{std::nullopt, serverId};
    return std::nullopt;
}

Json pinTeamMessageBody(std::optional<qint64> messageId, const std::optional<QString> &serverMsgId)
{
    Json body = Json::object();
    // Tested for presence, not value: an id of 0 would still be written.
    if (messageId)
        body["message_id"] = *messageId;
    const QString serverId = serverMsgId.value_or(QString()).trimmed();
    if (!serverId.isEmpty())
        body["server_msg_id"] = utf8(serverId);
    return body;
}

TeamHistoryPage TeamHistoryPage::fromJson(const Json &map, const Clock &clock)
{
    TeamHistoryPage page;
    page.items = parseItems(map, [&clock](const Json &item) {
        return parseChatMessage(item, std::nullopt, std::nullopt, clock);
    });
    page.oldestAllowedAt = teamSideTextOf(map, "oldest_allowed_at");
    page.next = readTrimmedText(map, "next");
    page.hasMore = readFlag(map, "has_more");
    page.notice = teamSideTextOf(map, "notice");
    return page;
}

TextPairs teamHistoryQueryParams(const std::optional<QString> &before, std::optional<qint64> beginTime,
                                 std::optional<qint64> endTime)
{
    // A cursor " c1 " with a begin time of 1000 gives before=c1, limit=50, begin_time=1000. A time
    // of 0 is sent too, since only an unset one is left out.
    TextPairs query;
    const QString cursor = before.value_or(QString()).trimmed();
    if (!cursor.isEmpty())
        query.append({QStringLiteral("before"), cursor});
    query.append({QStringLiteral("limit"), QStringLiteral("50")});
    if (beginTime)
        query.append({QStringLiteral("begin_time"), QString::number(*beginTime)});
    if (endTime)
        query.append({QStringLiteral("end_time"), QString::number(*endTime)});
    return query;
}

JoinedTeamPage parseJoinedTeamPage(const Json &map)
{
    JoinedTeamPage page;
    page.items = parseItems(map, [](const Json &item) {
        JoinedTeamItem team;
        team.teamId = teamSideTextOf(item, "team_id");
        team.name = readText(item, "name").value_or(QString());
        team.memberCount = readIntNumber(item, "member_count").value_or(0);
        team.icon = readText(item, "icon").value_or(QString());
        // The results of these two reads are dropped on purpose; without the calls, an item with a
        // wrong type under either key would be accepted.
        readText(item, "owner_account_id");
        readNumber(item, "join_mode");
        return team;
    });
    page.hasMore = readFlag(map, "has_more");
    // Only an empty token becomes none; it is not trimmed. hasMore is read separately, so it can
    // be true while there is no token.
    if (auto token = readText(map, "next_token"); token && !token->isEmpty())
        page.nextToken = token;
    readText(map, "account_id");
    return page;
}

TeamLookup parseTeamLookup(const Json &map)
{
    TeamLookup lookup;
    lookup.teamId = teamSideTextOf(map, "team_id");
    lookup.name = readText(map, "name").value_or(QString());
    lookup.memberCount = readIntNumber(map, "member_count").value_or(0);
    lookup.joinMode = readIntNumber(map, "join_mode").value_or(0);
    lookup.inApp = readFlag(map, "in_app");
    lookup.alreadyMember = readFlag(map, "already_member");
    lookup.icon = readText(map, "icon").value_or(QString());
    readText(map, "owner_account_id");
    readText(map, "server_extension");
    readText(map, "customer_extension");
    return lookup;
}

// The id stays a single path segment: "a/b" gives "/api/v1/teams/a%2Fb/lookup".
QString teamLookupPath(const QString &teamId)
{
    // A URI component: the marks ! * ' ( ) stay as they are, everything else outside the
    // unreserved set is escaped, "/" included.
    return QStringLiteral("/api/v1/teams/") + encodePathSegment(teamId, "!*'()") + QStringLiteral("/lookup");
}

} // namespace orvane
