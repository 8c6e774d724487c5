/*
 * Pins and unpins messages of a team chat and jumps from a pin to the message it stands for. The
 * answer to a pin or unpin request is the whole new pin list, which replaces pins_ through
 * setPins. A jump searches the loaded messages first, fetches the message if it is not among them,
 * and ends in highlightPin or in the pinUnavailable signal. The page can go away during a wait, so
 * the coroutines here check gone(self) before they touch it again.
 */
#include "chat/screens/chat_page_state.h"

#include "chat/pins/chat_pins.h"
#include "chat/rows/chat_row_item.h"
#include "chat/screens/chat_message_list_model.h"
#include "core/api/core_client.h"
#include "core/transport/core_failures.h"

#include <QTimer>

namespace orvane {

namespace {

// A missing or blank team id comes back as an empty string, which the callers take as "no team"
// and stop before any request.
QString pinTeamIdOf(const ChatPageParams &params)
{
    return params.conversation.peer.teamId.value_or(QString()).trimmed();
}

} // namespace

bool ChatPageState::canPinMessages() const
{
    const QString owner = team_ ? team_->ownerAccid.trimmed() : QString();
    return chatCanPinMessages(isTeam(), teamWriteBlocked(), owner, params_.session.accid);
}

std::optional<TeamPinnedItem> ChatPageState::pinItemOf(const ChatMessage &message) const
{
    return chatPinItemOf(pins_, message);
}

void ChatPageState::setPins(const QList<TeamPinnedItem> &pins)
{
    // An answer equal to the shown list emits nothing, so repeating a pin that is already there
    // causes no repaint.
    if (pins == pins_)
        return;
    pins_ = pins;
    Q_EMIT changed();
}

bool ChatPageState::pinBarShown() const
{
    // A deleted team hides the bar while pins_ itself stays filled.
    return isTeam() && !pins_.isEmpty() && teamLock() != TeamLockState::Deleted;
}

QCoro::Task<void> ChatPageState::pinMessage(ChatMessage message)
{
    const QString teamId = pinTeamIdOf(params_);
    if (teamId.isEmpty())
        co_return;
    const std::optional<TeamPinIdentity> identity = teamPinIdentity(message);
    // Without an identity there are no ids to send, so the user is told and no request goes out.
    if (!identity) {
        Q_EMIT snack(QStringLiteral("该消息暂未同步，请稍后再试"));
        co_return;
    }
    QPointer<ChatPageState> self(this);
    // The local shared pointer keeps the client alive through the wait even if the page is
    // destroyed meanwhile.
    std::shared_ptr<CoreClient> client = this->client();
    try {
        auto pinning = client->pinTeamMessage(params_.session.token, teamId, identity->messageId, identity->serverMsgId);
        const QList<TeamPinnedItem> pins = co_await pinning;
        if (!gone(self))
            setPins(pins);
    } catch (...) {
        if (!gone(self))
            Q_EMIT snack(presentError(std::current_exception()));
    }
}

QCoro::Task<void> ChatPageState::unpinMessage(qint64 messageId)
{
    const QString teamId = pinTeamIdOf(params_);
    if (teamId.isEmpty())
        co_return;
    QPointer<ChatPageState> self(this);
    std::shared_ptr<CoreClient> client = this->client();
    try {
        auto unpinning = client->unpinTeamMessage(params_.session.token, teamId, messageId);
        const QList<TeamPinnedItem> pins = co_await unpinning;
        if (!gone(self))
            setPins(pins);
    } catch (...) {
        if (!gone(self))
            Q_EMIT snack(presentError(std::current_exception()));
    }
}

std::optional<qsizetype> ChatPageState::pinIndex(const TeamPinnedItem &pin) const
{
    // The result counts in messages_ and holds only until that list changes, so use it before any
    // co_await.
    return locatePinnedMessage(pin.messageId, pinLookupRecords(messages_),
                               pin.message ? pin.message->serverMsgId : std::nullopt);
}

QCoro::Task<SharedChatMessage> ChatPageState::fetchPinnedMessage(TeamPinnedItem pin)
{
    const QString teamId = pinTeamIdOf(params_);
    if (pin.messageId <= 0 || teamId.isEmpty())
        co_return SharedChatMessage();
    std::shared_ptr<CoreClient> client = this->client();
    try {
        auto reading = client->getTeamMessage(params_.session.token, teamId, pin.messageId);
        const ChatMessage message = co_await reading;
        // A null result stands for a bad id, a missing team and a failed read alike; jumpToPin
        // answers all three with pinUnavailable.
        co_return shareChatMessage(message);
    } catch (...) {
        co_return SharedChatMessage();
    }
}

QCoro::Task<void> ChatPageState::jumpToPin(TeamPinnedItem pin)
{
    if (const std::optional<qsizetype> at = pinIndex(pin)) {
        highlightPin(*at, std::nullopt);
        co_return;
    }
    QPointer<ChatPageState> self(this);
    auto fetching = fetchPinnedMessage(pin);
    const SharedChatMessage fetched = co_await fetching;
    if (gone(self))
        co_return;
    if (fetched) {
        // messages_ is read after the wait, so messages that arrived during the fetch are part of
        // the merged list.
        const ChatHistory items = chatItemsWithPinned(messages_, fetched);
        const qint64 id = pin.messageId >= 1 ? pin.messageId : fetched->id;
        // The server id stored with the pin goes first; the fetched message's own is used only
        // when the pin has none.
        const std::optional<QString> serverId =
            pin.message && pin.message->serverMsgId ? pin.message->serverMsgId : fetched->serverMsgId;
        if (const std::optional<qsizetype> at = locatePinnedMessage(id, pinLookupRecords(items), serverId)) {
            // The index counts in items, so a merged list that differs from messages_ must travel
            // with it; nullopt says the index fits messages_ as it is.
            highlightPin(*at, items == messages_ ? std::nullopt : std::optional<ChatHistory>(items));
            co_return;
        }
    }
    Q_EMIT pinUnavailable(pin);
}

// index counts in items when given, otherwise in messages_; an index outside that list is ignored.
void ChatPageState::highlightPin(qsizetype index, std::optional<ChatHistory> items)
{
    const ChatHistory &list = items ? *items : messages_;
    if (index < 0 || index >= list.size())
        return;
    const SharedChatMessage message = list[index];
    pinHighlight_ = message->id;
    if (items) {
        // The key goes in before showMessages, so it is already known when the merged list is
        // shown.
        pinIslands_.insert(chatRowKey(*message));
        showMessages(*items, false);
    } else {
        Q_EMIT changed();
    }
    // The row exists once the model has laid the change out.
    const QString key = chatRowKey(*message);
    QPointer<ChatPageState> self(this);
    // Passing this as context drops the timer if the page is destroyed first; key is captured by
    // value because the list may change before it fires.
    QTimer::singleShot(0, this, [self, key] {
        if (!gone(self))
            Q_EMIT self->revealMessage(key, 0.4);
    });
}

} // namespace orvane
