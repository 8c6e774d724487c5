/*
 * Gives a table role its fixed text; a value outside the enum also comes out as the sync text.
 */
#include "im/read/conversation_table_shot.h"

namespace orvane {

QString conversationTableRoleText(ConversationTableRole role)
{
    switch (role) {
    case ConversationTableRole::Cache: return QStringLiteral("ConversationTableRole.cache");
    case ConversationTableRole::Sync: break;
    }
    return QStringLiteral("ConversationTableRole.sync");
}

} // namespace orvane
