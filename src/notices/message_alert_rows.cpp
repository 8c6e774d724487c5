/*
 * Decides, without keeping any state, whether a refreshed conversation row brought an incoming
 * message. previousConversation finds the row's earlier version, and bringsNewMessage compares the
 * two, looking at the last message itself only when the unread counts tie above zero.
 */
#include "notices/message_alert_rows.h"

#include <QStringList>

namespace orvane {
namespace {

bool presentText(const std::optional<QString> &text)
{
    return text && !text->isEmpty();
}

} // namespace

std::optional<ConversationSummary> previousConversation(const QList<ConversationSummary> &previousRows,
                                                        const ConversationSummary &row)
{
    for (const ConversationSummary &earlier : previousRows)
        if (earlier.id == row.id)
            return earlier;
    // Two rows that both lack an IM id would compare equal below and be paired by mistake.
    if (!presentText(row.nimConversationId))
        return std::nullopt;
    for (const ConversationSummary &earlier : previousRows)
        if (earlier.nimConversationId == row.nimConversationId)
            return earlier;
    return std::nullopt;
}

bool messageAdvanced(const ConversationSummary &previous, const ConversationSummary &row)
{
    // A row whose id is missing proves nothing, so it falls through to the time and then the text.
    if (presentText(row.lastServerMsgId) && row.lastServerMsgId != previous.lastServerMsgId)
        return true;
    if (row.lastAt && (!previous.lastAt || *row.lastAt > *previous.lastAt))
        return true;
    // Same id and no later time: only a changed text still tells of a new message.
    if (presentText(row.lastBody))
        return row.lastBody != previous.lastBody;
    return false;
}

bool looksSelfSent(const ConversationSummary &row)
{
    const QString sender = row.senderNickname.value_or(QString()).trimmed();
    if (sender.isEmpty())
        return true;
    if (row.peer.isTeam())
        return false;
    // With no peer name known, the list ends up empty and a named sender counts as the user.
    QStringList peerNames{row.peer.accid.trimmed(), row.peer.title().trimmed()};
    if (row.peer.nickname)
        peerNames.append(row.peer.nickname->trimmed());
    peerNames.removeAll(QString());
    return !peerNames.contains(sender);
}

bool bringsNewMessage(const ConversationSummary *before, const ConversationSummary &row)
{
    if (!before)
        return row.unread > 0;
    if (row.unread < before->unread)
        return false;
    // A tie can hide a message: one read and one received between refreshes leaves unread at 2.
    return row.unread > before->unread || (row.unread > 0 && messageAdvanced(*before, row) && !looksSelfSent(row));
}

} // namespace orvane
