/*
 * Turns taps and long presses on message rows into actions on the conversation. A long press
 * builds a menu from the page's present state, waits for one word to come back and passes the
 * message to the step for that word; a tap on a card leads to a profile, a team or its join sheet.
 * The page may go away during any wait, so the coroutines here take a guarded pointer to it before
 * their first co_await and check it before using members again.
 */
#include "chat/screens/chat_page_state.h"

#include "chat/rows/chat_message_kind.h"
#include "core/api/core_client.h"
#include "core/transport/core_exception.h"
#include "core/transport/core_failures.h"
#include "im/send/message_ops_rules.h"
#include "im/session/nim_conversation_ids.h"
#include "im/session/nim_session.h"

namespace orvane {
namespace {

// Serves two cases: a team card with a blank id, and a lookup answered with 404.
const QString kCardTeamGoneText = QStringLiteral("这个群已解散或不存在");
const QString kCardPersonMissingText = QStringLiteral("找不到这个联系人");

// An exception_ptr cannot be inspected directly, so it is rethrown to learn its type. It must not
// be null; openCard asks only once a failure is stored. Anything but a CoreException with status
// 404 gives false, and the caller then shows the general error text.
bool cardTeamGone(const std::exception_ptr &failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const CoreException &e) {
        return e.status() == 404;
    } catch (...) {
        return false;
    }
}

} // namespace

// Both lambdas hold a plain this, so they may be called only while this state exists.
void ChatPageState::wireActionHooks()
{
    // The row's menu runs on its own; the page does not wait for the chosen action.
    hooks_.openMessageMenu = [this](SharedChatMessage message) {
        // onLongPress takes its message by value, so its copy outlives the row while the menu is
        // open.
        if (message)
            onLongPress(*message);
    };
    hooks_.openCard = [this](SharedChatMessage message) {
        if (!message)
            return;
        // A card message whose card could not be read names nobody to open (a contact card
        // with a blank account reads as none): the tap says so rather than doing nothing.
        openCard(message->card.value_or(ChatCard{QStringLiteral("contact")}));
    };
}

// A contact card needs no request, while a team card is looked up first because membership decides
// between opening the team and offering to join it.
QCoro::Task<void> ChatPageState::openCard(ChatCard card)
{
    if (!mounted())
        co_return;
    if (!card.isTeam()) {
        const QString accid = card.accid.value_or(QString()).trimmed();
        if (accid.isEmpty()) {
            Q_EMIT snack(kCardPersonMissingText);
            co_return;
        }
        // The contact card callback wins over the general person callback. With neither set, the
        // signal carries the account alone, without the card's name and picture.
        if (params_.onOpenContactCard)
            params_.onOpenContactCard(accid, card.name.value_or(QString()), card.avatar.value_or(QString()));
        else if (params_.onOpenPerson)
            params_.onOpenPerson(accid, card.name.value_or(QString()), card.avatar.value_or(QString()));
        else
            Q_EMIT openPeerProfile(accid);
        co_return;
    }
    const QString teamId = card.teamId.value_or(QString()).trimmed();
    if (teamId.isEmpty()) {
        Q_EMIT snack(kCardTeamGoneText);
        co_return;
    }
    const std::shared_ptr<CoreClient> client = this->client();
    if (!client)
        co_return;
    QPointer<ChatPageState> self(this);
    std::optional<TeamLookup> found;
    // The exception is kept rather than handled in the catch, so that one check for a vanished
    // page covers success and failure alike.
    std::exception_ptr failure;
    try {
        auto lookup = client->lookupTeam(params_.session.token, teamId);
        found = co_await lookup;
    } catch (...) {
        failure = std::current_exception();
    }
    if (gone(self))
        co_return;
    if (failure) {
        Q_EMIT snack(cardTeamGone(failure) ? kCardTeamGoneText : presentError(failure));
        co_return;
    }
    // With no failure stored, the assignment to found has run, so it holds a value here.
    if (found->alreadyMember)
        Q_EMIT openTeamCard(teamId);
    else
        Q_EMIT joinTeamCard(*found);
}

// Takes a snapshot of the state the menu rules depend on. The role, owner and write block are
// filled in for teams only; otherwise they keep their defaults.
ChatMenuContext ChatPageState::menuContext(const ChatMessage &message) const
{
    ChatMenuContext context;
    context.selfAccid = params_.session.accid;
    context.now = clock().nowMicros();
    context.isTeam = isTeam();
    if (context.isTeam) {
        context.selfRole = selfTeamRole();
        // The team may be absent, since the first load lets a failed team read pass; the owner is
        // then an empty string.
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
    // A menu closed without a choice ends here too.
    if (gone(self) || !chosen)
        co_return;
    const QString &word = *chosen;
    if (word == QLatin1String("quote")) {
        // The quote is the one built with the menu, not one computed again after the wait.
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
        // Looked up again after the menu has closed: the pin may have been removed meanwhile, and
        // then there is nothing to undo.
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

// Asks for a target, then resolves it to a conversation id. A missing picker or session, a
// cancelled pick, a blank id or a page that has gone all give nullopt. A team picked as " 42 " is
// looked up as "42" with the team type.
QCoro::Task<std::optional<QString>> ChatPageState::pickForwardConversation()
{
    if (!hooks_.pickForwardTarget)
        co_return std::nullopt;
    QPointer<ChatPageState> self(this);
    ChatForwardExclusion exclusion;
    const PeerInfo &peer = params_.conversation.peer;
    // Names the open conversation to the picker, by team id in a team and by account otherwise.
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
