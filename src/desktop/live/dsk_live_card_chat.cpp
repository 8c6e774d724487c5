/*
 * Gathers what a card needs to show and change one conversation's settings. cardChat looks up the
 * row by key, copies it with the home's ports into the settings, and adds callbacks that carry
 * changes back to the home. They hold the home weakly and do nothing once it is gone.
 */
#include "desktop/live/dsk_live_home.h"

#include "desktop/live/dsk_peer_key.h"
#include "im/hidden/hidden_keys.h"
#include "im/read/chat_read_provider.h"
#include "im/session/nim_conversation_ids.h"
#include "im/session/nim_session.h"

#include <QPointer>

namespace orvane {

std::optional<DskCardChat> DskLiveHome::cardChat(const QString &rowKey)
{
    const std::optional<ConversationSummary> row = rowOf(rowKey);
    if (!row || !mounted())
        return std::nullopt;
    DskCardChat chat;
    chat.rowKey = rowKey;
    ChatSettingsParams &settings = chat.settings;
    settings.session = args_.session;
    settings.conversation = *row;
    settings.readPort = readPort();
    settings.localSource = args_.reads && args_.reads->mode() == OvixDataSource::Local;
    settings.stickTops = args_.stickTop;
    settings.profileLayout = true;
    if (const std::shared_ptr<NimSession> nim = args_.nim) {
        settings.nimIds = [nim](QString target, int type) {
            return nim->conversationIds().officialNimConversationId(std::move(target), type);
        };
    }
    // The list follows what the card changed at once: a pinned row moves, a muted row greys.
    const QPointer<DskLiveHome> self(this);
    settings.onChanged = [self, rowKey](std::optional<bool> stickTop, std::optional<bool> muted) {
        if (!self)
            return;
        // Looks the row up again, since the copy taken when the card opened may be outdated. Only
        // the values passed are overwritten: muted alone leaves stickTop as the list has it now.
        std::optional<ConversationSummary> now = self->rowOf(rowKey);
        if (!now)
            return;
        if (stickTop)
            now->stickTop = *stickTop;
        if (muted)
            now->muted = *muted;
        self->replace(rowKey, *now);
    };
    chat.hidden = hiddenRow(*row);
    // A row that yields no hidden key gets no setHidden callback.
    if (const std::optional<QString> hiddenKey = hiddenConversationKeyOf(*row)) {
        chat.setHidden = [self, key = *hiddenKey](bool hidden) -> QCoro::Task<bool> {
            if (!self)
                co_return false;
            co_return co_await self->setConversationHidden(key, hidden);
        };
    }
    return chat;
}

} // namespace orvane
