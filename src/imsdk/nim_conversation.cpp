/*
 * Takes conversation ids apart, joins them, and orders conversations for sorting.
 */
#include "imsdk/nim_conversation.h"

#include <QStringList>

namespace orvane {

std::optional<NimConversationIdParts> splitNimConversationId(const QString &conversationId)
{
    const QStringList parts = conversationId.split(QLatin1Char('|'));
    // A target containing '|' gives four parts and is refused.
    if (parts.size() != 3 || parts[0].isEmpty() || parts[2].isEmpty())
        return std::nullopt;
    bool ok = false;
    const int type = parts[1].toInt(&ok);
    if (!ok || type < 1 || type > 3)
        return std::nullopt;
    return NimConversationIdParts{parts[0], static_cast<NimConversationType>(type), parts[2]};
}

bool nimConversationBefore(const NimConversation &a, const NimConversation &b)
{
    if (a.stickTop != b.stickTop)
        return a.stickTop;
    if (a.updateTime != b.updateTime)
        return a.updateTime > b.updateTime;
    // The id breaks ties, and equal ids give false, as a sort comparison must.
    return a.conversationId < b.conversationId;
}

// Checks nothing: type Unknown gives "a|0|b", which splitNimConversationId refuses.
QString joinNimConversationId(const QString &ownerId, NimConversationType type, const QString &targetId)
{
    return ownerId + QLatin1Char('|') + QString::number(static_cast<int>(type)) + QLatin1Char('|') + targetId;
}

} // namespace orvane
