#include "chat/screens/chat_page_state.h"

#include "chat/rows/chat_message_kind.h"
#include "im/send/message_ops_rules.h"
#include "im/session/nim_conversation_ids.h"
#include "im/session/nim_session.h"

namespace orvane {

void ChatPageState::wireActionHooks()
{
    // The row's menu runs on its own; the page does not wait for the chosen action.
    hooks_.openMessageMenu = [this](SharedChatMessage message) {
        if (message)
            onLongPress(*message);
    };
}

ChatMenuContext ChatPageState::menuContext(const ChatMessage &message) const
{
    ChatMenuContext context;
    context.selfAccid = params_.session.accid;
    context.now = clock().nowMicros();
    context.isTeam = isTeam();
    if (context.isTeam) {
        context.selfRole = selfTeamRole();
        context.teamOwnerAccid = team_ ? team_->ownerAccid.trimmed() : QString();
        context.teamWriteBlocked = teamWriteBlocked();
    }
    context.outgoingBlocked = outgoingBlocked();
    context.pinned = pinItemOf(message).has_value();
    context.voiceTextShown = voiceTextShown(message);
    context.quoteName = quoteNameOf(message);
    return context;
}

ChatMessageMenu ChatPageState::messageMenu(const ChatMessage &message) const
{
    return chatMessageMenu(message, menuContext(message));
}

QCoro::Task<void> ChatPageState::onLongPress(ChatMessage message)
{
    if (!mounted() || chatIsRecalled(message) || !hooks_.showActionMenu)
        co_return;
    // What the rows offered is what a tap carries out, even if the page changes meanwhile.
    const ChatMessageMenu menu = messageMenu(message);
    if (menu.rows.isEmpty())
        co_return;
    QPointer<ChatPageState> self(this);
    auto showing = hooks_.showActionMenu(menu.rows);
    const std::optional<QString> chosen = co_await showing;
    if (gone(self) || !chosen)
        co_return;
    const QString &word = *chosen;
    if (word == QLatin1String("quote")) {
        if (!menu.quote)
            co_return;
        quote_ = menu.quote;
        Q_EMIT changed();
        if (hooks_.focusComposer)
            hooks_.focusComposer();
    } else if (word == QLatin1String("recall")) {
        auto step = recall(message);
        co_await step;
    } else if (word == QLatin1String("pin")) {
        auto step = pinMessage(message);
        co_await step;
    } else if (word == QLatin1String("unpin")) {
        const std::optional<TeamPinnedItem> entry = pinItemOf(message);
        if (!entry)
            co_return;
        auto step = unpinMessage(entry->messageId);
        co_await step;
    } else if (word == QLatin1String("copy")) {
        copyMessageText(message);
    } else if (word == QLatin1String("edit")) {
        auto step = editMessage(message);
        co_await step;
    } else if (word == QLatin1String("voice2text")) {
        auto step = toggleVoiceText(message);
        co_await step;
    } else if (word == QLatin1String("forward")) {
        auto step = forward(message);
        co_await step;
    } else if (word == QLatin1String("delete")) {
        auto step = deleteMessage(message);
        co_await step;
    } else if (word == QLatin1String("favorite")) {
        auto step = favorite(message);
        co_await step;
    } else if (word == QLatin1String("multi")) {
        if (hooks_.enterSelect)
            hooks_.enterSelect(message);
        else
            enterSelect(message);
    }
}

QCoro::Task<std::optional<QString>> ChatPageState::pickForwardConversation()
{
    if (!hooks_.pickForwardTarget)
        co_return std::nullopt;
    QPointer<ChatPageState> self(this);
    ChatForwardExclusion exclusion;
    const PeerInfo &peer = params_.conversation.peer;
    if (isTeam())
        exclusion.teamId = peer.teamId.value_or(QString()).trimmed();
    else
        exclusion.accid = peer.accid.trimmed();
    auto picking = hooks_.pickForwardTarget(exclusion);
    const std::optional<ChatForwardTarget> target = co_await picking;
    if (gone(self) || !target || target->id.trimmed().isEmpty())
        co_return std::nullopt;
    std::shared_ptr<NimSession> nim = params_.nim;
    if (!nim)
        co_return std::nullopt;
    auto lookup = nim->conversationIds().officialNimConversationId(
        target->id.trimmed(), target->team ? kNimConversationTeam : kNimConversationP2p);
    const std::optional<QString> id = co_await lookup;
    if (gone(self) || !id || id->trimmed().isEmpty())
        co_return std::nullopt;
    co_return id->trimmed();
}

} // namespace orvane
