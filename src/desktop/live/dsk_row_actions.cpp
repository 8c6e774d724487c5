/*
 * Carries out the stick-on-top and mute actions of a conversation row: a stick is saved locally
 * before the IM service is told, while a mute is only a service call.
 */
#include "desktop/live/dsk_row_actions.h"

#include "chat/settings/chat_settings_state.h"
#include "im/read/nim_read_port.h"
#include "im/session/nim_conversation_ids.h"
#include "im/stores/stick_top_store.h"

namespace orvane {

QString dskPeerId(const ConversationSummary &row)
{
    return ChatSettingsState::peerId(row);
}

int dskNimTypeCode(const ConversationSummary &row)
{
    return ChatSettingsState::nimTypeCode(row);
}

QCoro::Task<void> dskApplyStick(ConversationSummary row, bool stickTop, QString accid,
                                std::shared_ptr<StickTopStore> store, DskNimIdSource nimIds,
                                std::shared_ptr<NimReadPort> readPort)
{
    if (store) {
        // The whole set is loaded, changed and saved back; adding an id already there or removing
        // an absent one leaves it as it was.
        QSet<qint64> ids = co_await store->load(accid);
        if (stickTop)
            ids.insert(row.id);
        else
            ids.remove(row.id);
        co_await store->save(accid, ids);
    }
    std::optional<QString> nimId;
    if (nimIds) {
        QCoro::Task<std::optional<QString>> finding = nimIds(row);
        nimId = co_await std::move(finding);
    }
    const QString id = nimId.value_or(QString()).trimmed();
    // Without an id or a port the action ends here without an error, and the saved change stands.
    if (id.isEmpty() || !readPort)
        co_return;
    try {
        co_await readPort->stickTopConversation(id, false, stickTop);
    } catch (...) {
        // The list and the store keep the change; the IM service catches up on a later stick.
    }
}

QCoro::Task<bool> dskApplyMute(ConversationSummary row, bool muted, DskMuteCall setMuted)
{
    const QString peerId = dskPeerId(row);
    if (peerId.isEmpty() || !setMuted)
        co_return false;
    QCoro::Task<void> muting = setMuted(muted, dskNimTypeCode(row), peerId, row.peer.isTeam());
    // An exception from the call leaves through this await, so true means that the call completed.
    co_await std::move(muting);
    co_return true;
}

} // namespace orvane
