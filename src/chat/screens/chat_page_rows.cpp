/*
 * Turns the loaded history into the rows the chat list draws, and answers what the reader does on
 * those rows. rowItems lays the history out in slots, and messageRow writes one message's labels,
 * pictures and permissions into a row that is const from then on, so a later state change shows
 * only in rows built after it. activateRow gets such a row back with the control that was hit and
 * passes it to a hook or to a method of the page. Jumping to a quote or to the focus target ends
 * in revealMessage with the row's key, or in a snack when the target cannot be shown.
 */
#include "chat/screens/chat_page_state.h"

#include "chat/chat_mention.h"
#include "chat/chat_quote.h"
#include "chat/rows/chat_row_metrics.h"
#include "chat/screens/chat_message_list_model.h"
#include "chat/screens/chat_recall_notices.h"
#include "chat/select/chat_multi_select.h"
#include "contacts/person_name_book.h"
#include "core/records/person_names.h"
#include "core/base/time_source.h"
#include "im/read/read_receipts.h"

#include <chrono>

namespace orvane {
namespace {

// Blank names give "?", so the picture is not left without a letter; " Ann " gives "A" because the
// trim comes first.
QString chatRowLetterOf(const QString &name)
{
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty())
        return QStringLiteral("?");
    // A whole character, also outside the basic plane.
    return trimmed.at(0).isHighSurrogate() ? trimmed.left(2) : trimmed.left(1);
}

// Missing and blank text both come out as an empty string, so callers need a single isEmpty test.
QString chatRowTrimmed(const std::optional<QString> &text) { return text.value_or(QString()).trimmed(); }

} // namespace

// Falls from the best name to the weakest: the name chain with the message's or the team's
// nickname, then the peer's own record, then the bare account id. The last step means a caller
// gets a label even for a sender no list knows.
QString ChatPageState::senderLabel(const ChatMessage &message) const
{
    // The reader's remark first, as the quotes name people: the team nickname, the nickname,
    // the stored nickname after it.
    const PersonNameBook &book = services_.names ? *services_.names : PersonNameBook::instance();
    const QString &sender = message.senderAccid;
    const TeamMemberInfo *member = nullptr;
    if (team_)
        for (const TeamMemberInfo &candidate : team_->members)
            if (candidate.accid == sender) {
                member = &candidate;
                break;
            }
    // The nickname stored on the message wins. The member's nickname replaces it only when it is
    // not usable as a label for this sender.
    std::optional<QString> nickname = message.senderNickname;
    if (!usablePersonLabel(nickname, sender) && member)
        nickname = member->nickname;
    std::optional<QString> label = chatPersonChainLabel(sender, nickname, member ? member->teamNick : std::nullopt, book);
    const PeerInfo &peer = params_.conversation.peer;
    // The test for an empty peer id keeps a message without a sender from matching a chat without
    // a peer account.
    if (!label && !peer.accid.isEmpty() && peer.accid == sender)
        label = chatPersonChainLabel(sender, peer.nickname, std::nullopt, book);
    return label.value_or(sender);
}

// Looks for a picture in the team first, then on the peer. A member whose picture is blank does
// not end the search, so the peer's picture can still be used; an empty result means there is
// none.
QString ChatPageState::senderFace(const ChatMessage &message) const
{
    if (team_)
        for (const TeamMemberInfo &member : team_->members)
            if (member.accid == message.senderAccid && !chatRowTrimmed(member.avatarUrl).isEmpty())
                return chatRowTrimmed(member.avatarUrl);
    const PeerInfo &peer = params_.conversation.peer;
    if (!peer.accid.isEmpty() && peer.accid == message.senderAccid)
        return peer.avatarUrl.value_or(QString());
    return {};
}

// Decides both whether the row looks tappable and, asked again in activateRow, whether the tap
// goes through. True implies that onOpenPerson is set, which activateRow relies on when it calls
// it.
bool ChatPageState::senderTappable(const ChatMessage &message) const
{
    if (message.senderAccid.trimmed().isEmpty())
        return false;
    const bool cardsOff = isTeam() && teamCardDisabledOf(team_ ? &*team_ : nullptr);
    if (cardsOff || !params_.onOpenPerson)
        return false;
    // Outside the desktop shell only a team's members open: the peer of a chat is its title.
    return params_.desktop || isTeam();
}

// Fills the row's text with mentions named as this reader knows people, plus the ranges to tint.
// The text is set only when it differs from the body, so a row without it stands for an unchanged
// body.
void ChatPageState::shownTextOf(const ChatMessage &message, ChatRowItem &row) const
{
    // Without an "@" there is nothing to rename or to tint.
    if (!message.body.contains(QLatin1Char('@')))
        return;
    const PersonNameBook &book = services_.names ? *services_.names : PersonNameBook::instance();
    const QList<TeamMemberInfo> members = team_ ? team_->members : QList<TeamMemberInfo>();
    const QString shown = renderChatMentions(message.body, message.mentions, [&](const ChatMention &mention) {
        return mentionSeenFor(mention, members, book);
    });
    // Names to look for in the text: the labels of the team's members, then those of the message's
    // own mentions. The second group covers people who are mentioned but not in the member list.
    QStringList names;
    if (isTeam())
        for (const TeamMemberInfo &member : members)
            if (auto label = chatPersonChainLabel(member.accid, member.nickname, member.teamNick, book))
                names.append(*label);
    for (const ChatMention &mention : message.mentions) {
        const QString label = mentionSeenFor(mention, members, book);
        if (!label.isEmpty())
            names.append(label);
    }
    if (shown != message.body)
        row.shownText = shown;
    // Ranges are counted in the rendered text, not in the body. If a mention grows from "@Ann" to
    // "@Annabel", offsets taken from the body would end three characters early and shift later
    // ones.
    row.mentionRanges = chatMentionRanges(shown, names);
}

// Expects a slot that holds a message; rowItems sends notices another way. The quote lookup is
// handed in so that one can serve the whole pass.
ChatRowItem ChatPageState::messageRow(const ChatDisplaySlot &slot, const ChatQuotedLookup &quoted) const
{
    const ChatMessage &message = *slot.message;
    const QString &own = params_.session.accid;
    ChatRowItem row;
    row.type = ChatRowItem::Type::message;
    // The "m:" prefix keeps message rows apart from recall notices, which use "n:", even if the
    // rest of the two keys were equal.
    row.identity = QStringLiteral("m:") + chatRowKey(message);
    row.message = slot.message;
    row.kind = chatBodyKindOf(message);
    row.mine = message.senderAccid == own;
    if (slot.clock)
        row.timeLabel = chatClockLabel(message.sentAt);
    // Recalled messages and notices get no read label and no message menu.
    const bool line = row.kind == ChatBodyKind::recalled || row.kind == ChatBodyKind::notice;
    if (row.kind == ChatBodyKind::recalled)
        row.text = recallHintFor(message, own);
    if (row.kind == ChatBodyKind::text)
        shownTextOf(message, row);
    if (chatShowsSender(message, row.mine, isTeam()))
        row.senderName = senderLabel(message);
    // The service's own account speaks as "官方客服", with no picture of its own.
    const bool official = !row.mine && peerIsOfficial();
    // Own messages use the own profile's nickname, or "?" when it has none. While the profile is
    // absent they fall through to senderLabel, since official is false for own messages.
    row.avatarLetter = chatRowLetterOf(row.mine && me_ ? me_->nickname.value_or(QString())
                                       : official  ? QStringLiteral("官方客服")
                                                   : senderLabel(message));
    // Unlike the letter, an own picture has no second source: without a profile it stays empty.
    row.avatarUrl = row.mine ? (me_ ? chatRowTrimmed(me_->avatarUrl) : QString()) : official ? QString() : senderFace(message);
    if (!line)
        row.readLabel = readReceiptLabel(team_ && team_->groupReadAvailable, isTeam(), message, own, showReceipts_);
    // A message whose original is gone cannot be retried; an upload can be cancelled only
    // while it runs and before its message is handed over for delivery.
    // A failed location goes again from what its message holds.
    const ChatRetryRoute retryRoute = chatRetryRouteOf(message);
    row.canRetry = retryRoute != ChatRetryRoute::none
                   && (retryRoute != ChatRetryRoute::location || message.location.has_value())
                   && !mediaCopies().retryClosed(message.clientMsgId);
    // A video still being processed counts as running even before it has upload progress.
    row.canCancel = chatMayCancel(message)
                    && (message.videoProcessing
                        || (message.uploadProgress.has_value() && mediaCopies().uploading(message.clientMsgId)))
                    && !mediaCopies().handedOver(message.clientMsgId);
    row.canTapSender = senderTappable(message);
    // While selecting, this also makes a tap on the bubble do nothing, because activateRow opens
    // the menu only when the flag is set.
    row.canOpenMenu = !line && !selecting_;
    row.canOpenCard = row.kind == ChatBodyKind::card;
    row.canSaveAs = row.kind == ChatBodyKind::file && params_.desktop && params_.desktopComposer;
    if (row.kind == ChatBodyKind::audio) {
        row.voiceText = voiceUnderBubble(message);
        row.voiceTextLoading = row.voiceText.has_value() && voiceTextLoading(message);
    }
    row.quoteRecalled = message.quote && quoteRecalledIn(*message.quote, quoted);
    // The empty test matters: without it, messages that have no client id would light up whenever
    // no flash is running.
    row.flash = !flashClientId_.isEmpty() && message.clientMsgId == flashClientId_;
    row.pinHighlight = pinHighlight_ && message.id == *pinHighlight_;
    // Set only in select mode and for messages that can be picked; other rows keep the field's
    // default.
    if (selecting_ && chatSelectable(message))
        row.selectBox = selected_.contains(chatSelectKey(message));
    return row;
}

QList<SharedChatRow> ChatPageState::rowItems() const
{
    const QList<ChatDisplaySlot> slots = chatDisplaySlots(messages_, recallLines_, isTeam(), showRecallNotices_);
    // Built once for the pass instead of searching the history for each quote. It yields positions
    // in messages_, so it must not be used after that list changes.
    const ChatQuotedLookup quoted(messages_);
    QList<SharedChatRow> rows;
    rows.reserve(slots.size());
    for (const ChatDisplaySlot &slot : slots) {
        if (slot.message) {
            rows.append(std::make_shared<const ChatRowItem>(messageRow(slot, quoted)));
            continue;
        }
        // A slot without a message carries a notice. Its row has no message, so activateRow
        // ignores it.
        ChatRowItem notice;
        notice.type = ChatRowItem::Type::recallNotice;
        notice.identity = QStringLiteral("n:") + slot.notice->anchor;
        notice.text = slot.notice->text;
        rows.append(std::make_shared<const ChatRowItem>(std::move(notice)));
    }
    return chatListRows(teamHint_, hasMore_, loadingOlder_, std::move(rows));
}

// Rows are snapshots and may be older than the page's state. Retry, cancel and the menu go by the
// row's flags, while the sender and the pick are checked again against the present state.
void ChatPageState::activateRow(const SharedChatRow &row, ChatRowControl control)
{
    if (!mounted() || !row || !row->message)
        return;
    // An own reference keeps the message alive while a hook runs, even if the hook replaces the
    // history or drops the row.
    const SharedChatMessage message = row->message;
    const auto run = [&message](const std::function<void(SharedChatMessage)> &hook) {
        if (hook)
            hook(message);
    };
    switch (control) {
    case ChatRowControl::retry:
    case ChatRowControl::statusRetry:
        if (row->canRetry)
            run(hooks_.retryFailed);
        return;
    case ChatRowControl::cancel:
        if (row->canCancel)
            run(hooks_.cancelUpload);
        return;
    case ChatRowControl::openCard:
    case ChatRowControl::cardProfile:
        run(hooks_.openCard);
        return;
    case ChatRowControl::sender:
    case ChatRowControl::avatar:
        if (!senderTappable(*message))
            return;
        params_.onOpenPerson(message->senderAccid, senderLabel(*message), senderFace(*message));
        return;
    case ChatRowControl::quote:
        if (message->quote)
            jumpToQuote(*message->quote);
        return;
    case ChatRowControl::bubble:
        if (row->canOpenMenu)
            run(hooks_.openMessageMenu);
        return;
    case ChatRowControl::selectBox:
    case ChatRowControl::select:
        if (row->selectBox)
            toggleSelect(*message);
        return;
    case ChatRowControl::media: // handled by the page's media rows through the delegate
    case ChatRowControl::saveAs:
    case ChatRowControl::none:
        return;
    }
}

// Checks the known recalls first, then the quoted message itself if it is loaded. A quote whose
// message is not loaded counts as not recalled unless the known recalls name it.
bool ChatPageState::quoteRecalled(const ChatQuote &quote) const
{
    if (chatQuoteRecalledIn(recalledQuotes_, quote))
        return true;
    const int at = chatLocateQuoted(messages_, quote);
    return at >= 0 && chatIsRecalled(*messages_[at]);
}

// Same answer as quoteRecalled, with the prepared lookup in place of a search. The lookup must
// have been built from the present messages_, as its position is used there directly.
bool ChatPageState::quoteRecalledIn(const ChatQuote &quote, const ChatQuotedLookup &quoted) const
{
    if (chatQuoteRecalledIn(recalledQuotes_, quote))
        return true;
    const int at = quoted.locate(quote);
    return at >= 0 && chatIsRecalled(*messages_[at]);
}

// Takes the quote by value because activateRow does not wait for the task, and the row that held
// the quote may be gone once loading suspends it.
QCoro::Task<void> ChatPageState::jumpToQuote(ChatQuote quote)
{
    QPointer<ChatPageState> self(this);
    if (quoteRecalled(quote)) {
        Q_EMIT snack(QStringLiteral("原消息已撤回"));
        co_return;
    }
    int at = chatLocateQuoted(messages_, quote);
    if (at < 0 && hasMore_ && !loadingOlder_) {
        // One older page at most: a quote further back is reported missing.
        auto older = loadOlder();
        co_await older;
        if (gone(self))
            co_return;
        // Searched again because the older page changes the list, and with it the positions.
        at = chatLocateQuoted(messages_, quote);
    }
    if (at >= 0 && !chatIsRecalled(*messages_[at])) {
        flashQuoted(*messages_[at]);
        co_return;
    }
    // A position found here means the message is loaded but recalled, which can come to light only
    // after the older page arrived.
    Q_EMIT snack(at < 0 ? QStringLiteral("原消息不在当前记录中") : QStringLiteral("原消息已撤回"));
}

void ChatPageState::flashQuoted(const ChatMessage &message)
{
    // Stops the previous countdown so it cannot end the new flash. A second jump 1.5 seconds after
    // the first stays lit until 3.5 seconds, not 2.
    if (flashTimer_)
        flashTimer_->stop();
    flashClientId_ = message.clientMsgId;
    Q_EMIT changed();
    Q_EMIT revealMessage(chatRowKey(message), 0.4);
    // The timer is made once and reused. Its callback clears whatever id is lit at that moment, so
    // it needs no id of its own.
    if (!flashTimer_) {
        flashTimer_ = timers_.createTimer([this] {
            if (!mounted())
                return;
            flashClientId_.clear();
            Q_EMIT changed();
        });
    }
    flashTimer_->start(std::chrono::seconds(2));
}

void ChatPageState::tryFocusTarget()
{
    const QString target = params_.focusMessageId.value_or(QString());
    if (target.isEmpty() || focusTried_)
        return;
    // Set before the search, so a miss is final too: later calls neither search nor repeat the
    // snack.
    focusTried_ = true;
    for (const SharedChatMessage &message : std::as_const(messages_))
        if (message->serverMsgId.value_or(QString()) == target) {
            Q_EMIT revealMessage(chatRowKey(*message), 0.3);
            return;
        }
    Q_EMIT snack(QStringLiteral("未能定位到该消息"));
}

} // namespace orvane
