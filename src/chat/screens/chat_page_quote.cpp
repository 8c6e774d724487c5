/*
 * Keeps the one message being quoted in quote_, names its sender, and collects the keys of
 * recalled messages in recalledQuotes_.
 */
#include "chat/chat_quote.h"
#include "chat/screens/chat_page_state.h"
#include "chat/screens/chat_recall_notices.h"
#include "contacts/person_name_book.h"

namespace orvane {

QString ChatPageState::quoteNameOf(const ChatMessage &message) const
{
    ChatQuoteNaming naming;
    naming.ownAccid = params_.session.accid;
    if (me_)
        naming.ownNickname = me_->nickname;
    // Points into team_, so naming must not outlive this call.
    naming.team = team_ ? &*team_ : nullptr;
    naming.peer = params_.conversation.peer;
    return chatQuoteNameOf(message, naming, PersonNameBook::instance());
}

bool ChatPageState::quoteBarShown() const
{
    // A quote survives selecting or a block on sending; only its bar is hidden.
    return quote_.has_value() && !selecting_ && !outgoingBlocked();
}

void ChatPageState::quoteMessage(const ChatMessage &message)
{
    if (!mounted())
        return;
    std::optional<ChatQuote> quote = quoteFromMessage(message, quoteNameOf(message));
    // A message that yields no quote leaves the earlier one in place.
    if (!quote)
        return;
    quote_ = std::move(quote);
    Q_EMIT changed();
}

void ChatPageState::clearQuote()
{
    if (!quote_)
        return;
    quote_.reset();
    // The quote is dropped even on an unmounted page, but only a mounted one signals it.
    if (mounted())
        Q_EMIT changed();
}

void ChatPageState::noteRecalledForQuote(const ChatMessage &message)
{
    recalledQuotes_.unite(chatQuoteKeysOf(message.clientMsgId, message.serverMsgId.value_or(QString())));
}

} // namespace orvane
