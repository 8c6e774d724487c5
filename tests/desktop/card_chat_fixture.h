#pragma once

#include "chat/chat_alert_store.h"
#include "desktop/shell/dsk_card_actions.h"
#include "platform/memory_secure_storage.h"

#include <memory>

namespace orvane::test {

// The chat settings of a card over a row of this key ("p:" or "t:" and the peer id), with the
// alert switches kept in `alerts` and no IM service: enough to show and flip the switches.
inline DskCardChat cardChatOf(const QString &rowKey, ChatAlertStore &alerts, bool stickTop = false)
{
    DskCardChat chat;
    chat.rowKey = rowKey;
    ChatSettingsParams &settings = chat.settings;
    settings.session = SessionInfo{QStringLiteral("ov1"), QStringLiteral("tok")};
    const QString peer = rowKey.mid(2);
    if (rowKey.startsWith(QLatin1String("t:"))) {
        settings.conversation.peer.convType = QStringLiteral("team");
        settings.conversation.peer.teamId = peer;
    } else {
        settings.conversation.peer.accid = peer;
    }
    settings.conversation.stickTop = stickTop;
    settings.alerts = &alerts;
    return chat;
}

inline std::unique_ptr<ChatAlertStore> memoryAlertStore()
{
    return std::make_unique<ChatAlertStore>(std::make_shared<MemorySecureStorage>());
}

} // namespace orvane::test
