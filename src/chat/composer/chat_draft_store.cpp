/*
 * Keeps composer drafts in memory under a key made of the account and the conversation.
 */
#include "chat/composer/chat_draft_store.h"

#include "core/records/conversation_summary.h"

namespace orvane {

void ChatDraftStore::keep(const QString &key, const ChatKeptDraft &draft)
{
    // An empty draft removes the entry, so a cleared composer does not bring back older text.
    if (draft.empty())
        drafts_.remove(key);
    else
        drafts_.insert(key, draft);
}

QString chatDraftKeyOf(const QString &accid, const ConversationSummary &conversation)
{
    // For account "me", team " 77 " gives "me|t:77" and person "77" gives "me|p:77"; the prefixes
    // keep equal ids apart.
    const PeerInfo &peer = conversation.peer;
    QString target;
    if (peer.isTeam() && !peer.teamId.value_or(QString()).trimmed().isEmpty())
        target = QStringLiteral("t:") + peer.teamId->trimmed();
    else if (!peer.accid.trimmed().isEmpty())
        target = QStringLiteral("p:") + peer.accid.trimmed();
    else
        target = QStringLiteral("c:") + QString::number(conversation.id);
    return accid + QLatin1Char('|') + target;
}

} // namespace orvane
