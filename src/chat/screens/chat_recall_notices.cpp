/*
 * Helpers for the lines that stand in for recalled messages: they choose the wording, keep one
 * line per anchor and build the keys that match quotes to a recalled message.
 */
#include "chat/screens/chat_recall_notices.h"

#include "core/records/chat_message.h"

#include <algorithm>

namespace orvane {

QString recallHintFor(const ChatMessage &message, const QString &viewerAccid)
{
    const QString recaller = message.recalledBy.value_or(message.senderAccid);
    return recaller == viewerAccid ? kOwnRecallHint : kPeerRecallHint;
}

bool rememberRecallNotice(QList<ChatRecallLine> &lines, ChatRecallLine line)
{
    if (line.anchor.isEmpty())
        return false;
    const QString &anchor = line.anchor;
    // Refers to the anchor inside the parameter, so the search has to finish before the line is
    // moved into the list.
    const auto sameAnchor = [&anchor](const ChatRecallLine &held) { return held.anchor == anchor; };
    if (std::any_of(lines.cbegin(), lines.cend(), sameAnchor))
        return false;
    lines.append(std::move(line));
    return true;
}

QSet<QString> chatQuoteKeysOf(const QString &clientId, const QString &serverId)
{
    QSet<QString> keys;
    // The prefixes keep equal client and server ids apart: " 42 " with a blank server id gives
    // just "c:42".
    if (const QString c = clientId.trimmed(); !c.isEmpty())
        keys.insert(QStringLiteral("c:") + c);
    if (const QString s = serverId.trimmed(); !s.isEmpty())
        keys.insert(QStringLiteral("s:") + s);
    return keys;
}

} // namespace orvane
