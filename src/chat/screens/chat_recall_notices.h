#pragma once

#include "chat/rows/chat_display_slots.h"

#include <QList>
#include <QSet>
#include <QString>

namespace orvane {

struct ChatMessage;

inline const QString kOwnRecallHint = QStringLiteral("你撤回了一条消息");
inline const QString kPeerRecallHint = QStringLiteral("对方撤回了一条消息");

// Who recalled (the recaller, else the sender) seen from the viewer.
QString recallHintFor(const ChatMessage &message, const QString &viewerAccid);
// Appends the line unless its anchor is empty or already has one; whether it did.
bool rememberRecallNotice(QList<ChatRecallLine> &lines, ChatRecallLine line);

// "c:" + client id and "s:" + server id, each when not blank: what marks a quoted message
// recalled.
QSet<QString> chatQuoteKeysOf(const QString &clientId, const QString &serverId);

} // namespace orvane
