#pragma once

#include "core/records/chat_message.h"
#include "core/transport/core_url.h"
#include "core/base/json.h"
#include "core/base/time_source.h"

#include <QList>
#include <QString>
#include <optional>

namespace orvane {

// Pinned messages, a team's server-side history, joined teams and team lookups. Every parser
// follows the strict/lenient rules of json_read.h: a text or number key holding another JSON
// type fails with JsonParseError, also for keys that are read only to check them.

// What a pin shows of its message.
struct TeamPinnedMessageSummary
{
    QString kind;
    QString text;
    QString fromAccid;
    std::optional<Instant> sentAt;
    std::optional<QString> serverMsgId; // the IM service's id, trimmed; none when blank

    static TeamPinnedMessageSummary fromJson(const Json &map);
    Json toJson() const;

    bool operator==(const TeamPinnedMessageSummary &) const = default;
};

struct TeamPinnedItem
{
    qint64 messageId = 0; // the product server's id of the pinned message, used to unpin it
    std::optional<TeamPinnedMessageSummary> message;

    bool operator==(const TeamPinnedItem &) const = default;
};

TeamPinnedItem parseTeamPinnedItem(const Json &map);
// The objects of "items"; none when "items" is not an array.
QList<TeamPinnedItem> parseTeamPins(const Json &map);

// How a message is named when pinning it: at most one of the two is set.
struct TeamPinIdentity
{
    std::optional<qint64> messageId;
    std::optional<QString> serverMsgId;

    bool operator==(const TeamPinIdentity &) const = default;
};

// The product server's id of a core-backed message, else its trimmed IM id; none when the
// message cannot be pinned yet.
std::optional<TeamPinIdentity> teamPinIdentity(const ChatMessage &message);
// {"message_id"?, "server_msg_id"?}; may be empty.
Json pinTeamMessageBody(std::optional<qint64> messageId, const std::optional<QString> &serverMsgId);

// One page of a team's messages kept by the product server, newest page first.
struct TeamHistoryPage
{
    QList<ChatMessage> items;
    QString oldestAllowedAt; // the earliest time the server lets this member read
    std::optional<QString> next; // cursor of the next older page
    bool hasMore = false;
    QString notice; // a server hint about the history window

    static TeamHistoryPage fromJson(const Json &map, const Clock &clock = systemClock());
};

// "before" (trimmed, when not blank), "limit" "50", "begin_time" and "end_time" (ms, when given).
TextPairs teamHistoryQueryParams(const std::optional<QString> &before, std::optional<qint64> beginTime,
                                 std::optional<qint64> endTime);

struct JoinedTeamItem
{
    QString teamId;
    QString name;
    int memberCount = 0;
    QString icon;

    bool operator==(const JoinedTeamItem &) const = default;
};

struct JoinedTeamPage
{
    QList<JoinedTeamItem> items;
    bool hasMore = false;
    std::optional<QString> nextToken; // none when empty

    bool operator==(const JoinedTeamPage &) const = default;
};

JoinedTeamPage parseJoinedTeamPage(const Json &map);

// The public facts of a team found by id (a scanned QR code, a shared team card).
struct TeamLookup
{
    QString teamId;
    QString name;
    int memberCount = 0;
    int joinMode = 0; // 0 anyone joins at once; 1 needs approval; 2 takes no applications
    bool inApp = false; // belongs to this product's service
    bool alreadyMember = false;
    QString icon;

    bool operator==(const TeamLookup &) const = default;
};

TeamLookup parseTeamLookup(const Json &map);
// "/api/v1/teams/<id as a URI component>/lookup"; an empty id, "." and ".." fail with
// CoreException status 0.
QString teamLookupPath(const QString &teamId);

} // namespace orvane
