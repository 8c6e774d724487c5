/*
 * Parses rows of the conversation list, copies them with changes and filters out deleted teams.
 * Parsing settles the nested "peer" and "last" objects first, then fills the row from them and
 * from the top level. Filtering is a step of its own, so freshly parsed rows can still hold
 * deleted teams.
 */
#include "core/records/conversation_summary.h"

#include "core/base/json_read.h"

namespace orvane {

ConversationSummary ConversationSummary::copyWith(const Changes &c) const
{
    ConversationSummary s = *this;
    if (c.id)
        s.id = *c.id;
    // Unset means "keep": lastAt, lastBody and nimConversationId can be replaced but not reset to
    // none.
    if (c.lastAt)
        s.lastAt = c.lastAt;
    if (c.lastBody)
        s.lastBody = c.lastBody;
    if (c.muted)
        s.muted = *c.muted;
    if (c.nimConversationId)
        s.nimConversationId = c.nimConversationId;
    if (c.peer)
        s.peer = *c.peer;
    if (c.stickTop)
        s.stickTop = *c.stickTop;
    if (c.unread)
        s.unread = *c.unread;
    return s;
}

ConversationSummary parseConversationSummary(const Json &map)
{
    // Stands in for a missing or wrongly typed peer, so the reads below need no null check.
    static const Json kNoPeer = Json::object();
    const Json *peerObject = jsonMember(map, "peer");
    if (!peerObject || !peerObject->is_object())
        peerObject = &kNoPeer;
    const Json *last = jsonMember(map, "last");
    // A "last" of another type counts as absent, and the fields of the last message stay unset.
    if (last && !last->is_object())
        last = nullptr;

    ConversationSummary s;
    const std::optional<qint64> id = readNumber(map, "id");
    if (!id)
        throw JsonParseError(QStringLiteral("id"), QStringLiteral("is missing from a conversation"));
    s.id = *id;

    // The row's own type wins over the one inside the peer; with neither, the peer is parsed as
    // "p2p".
    std::optional<QString> convType = readText(map, "conv_type");
    if (!convType)
        convType = readText(*peerObject, "conv_type");
    s.peer = parsePeerInfo(*peerObject, convType.value_or(QStringLiteral("p2p")));

    if (last) {
        s.lastBody = readText(*last, "body");
        s.lastAt = readTime(*last, "at");
        s.senderNickname = readText(*last, "sender_nickname");
        s.senderAccid = readText(*last, "sender_accid");
        if (const Json *serverMsgId = jsonMember(*last, "server_msg_id"))
            s.lastServerMsgId = jsonTextForm(*serverMsgId, "server_msg_id");
    }
    // stickTop and nimConversationId are not read from this map and keep their defaults.
    s.unread = readIntNumber(map, "unread").value_or(0);
    s.muted = readFlag(map, "muted");
    return s;
}

bool isDeletedTeamPeer(const PeerInfo &peer)
{
    return peer.isTeam() && peer.teamLock() == TeamLockState::Deleted;
}

QList<ConversationSummary> withoutDeletedTeams(const QList<ConversationSummary> &rows)
{
    QList<ConversationSummary> kept;
    kept.reserve(rows.size());
    for (const ConversationSummary &row : rows)
        if (!isDeletedTeamPeer(row.peer))
            kept.append(row);
    return kept;
}

} // namespace orvane
