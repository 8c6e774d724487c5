/*
 * Sends text from the composer or from a retry and keeps its bubble in step with the outcome. send
 * passes the text through the gate, shows a pending bubble, then delivers either directly through
 * the IM SDK or through the product server. The client id ties the stages together: the bubble
 * under that id is taken out before its next form is appended, so the message is listed once.
 * sending_ holds off a second send until success or failedSend clears it. The page may go during a
 * wait, so what the delivery needs is copied into locals beforehand.
 */
#include "chat/screens/chat_page_state.h"

#include "chat/chat_mention.h"
#include "chat/screens/chat_message_list_model.h"
#include "chat/sending/chat_media_lane.h"
#include "contacts/person_name_book.h"
#include "core/base/brand.h"
#include "core/api/core_client.h"
#include "core/transport/core_exception.h"
#include "core/transport/core_failures.h"
#include "core/transport/errors.h"
#include "im/read/read_sync.h"
#include "im/send/direct_send.h"
#include "im/send/direct_send_switch.h"
#include "im/send/text_send_gate.h"
#include "im/session/nim_conversation_ids.h"
#include "im/session/nim_session.h"
#include "im/session/nim_session_support.h"
#include "sensitive/sensitive_runtime.h"

#include <QRandomGenerator>

namespace orvane {
namespace {

const QString kNimConversationNotReady = QStringLiteral("云信会话还没准备好");

} // namespace

// Returns a new list in the same order and leaves the given one as it is. The messages themselves
// are shared, not copied.
ChatHistory ChatPageState::historyWithout(const ChatHistory &list, const QStringList &clientIds)
{
    ChatHistory kept;
    kept.reserve(list.size());
    for (const SharedChatMessage &message : list)
        if (!clientIds.contains(message->clientMsgId))
            kept.append(message);
    return kept;
}

namespace {

// The text a send failure carries: a product-server refusal's own message, else its text form.
QString sendFailureText(const std::exception_ptr &failure)
{
    // Rethrowing is how a held exception is sorted by type; the pointer must therefore not be
    // null.
    try {
        std::rethrow_exception(failure);
    } catch (const CoreException &e) {
        return e.message();
    } catch (...) {
        return failureText(failure);
    }
}

} // namespace

void ChatPageState::setInput(const QString &text) { input_ = text; }

bool ChatPageState::hasInput() const { return !input_.trimmed().isEmpty(); }

QString ChatPageState::newClientId() { return newChatClientId(); }

// A switch supplied with the page's services decides when there is one; otherwise
// directSendApplies is asked without it.
bool ChatPageState::wantsP2pSdk(const QString &kind) const
{
    if (services_.directSend)
        return directSendApplies(isTeam(), kind, *services_.directSend);
    return directSendApplies(isTeam(), kind);
}

// The shared start of an outgoing message. The id stays -1 until the product server's reply brings
// a real one, so a message sent directly keeps -1. coreBacked starts true, and the direct route
// turns it off.
ChatMessage ChatPageState::outgoingBase(const QString &clientId, const QString &kind) const
{
    ChatMessage message;
    message.id = -1;
    message.senderAccid = params_.session.accid;
    const PeerInfo &peer = params_.conversation.peer;
    message.receiverAccid = isTeam() ? peer.teamId.value_or(QString()) : peer.accid;
    message.clientMsgId = clientId;
    message.sentAt = clock().nowMicros();
    message.status = QStringLiteral("pending");
    message.kind = kind;
    message.coreBacked = true;
    return message;
}

// Logs the IM session in if needed and returns the conversation id for this chat. Failure comes as
// an exception, never as an empty id, so send handles it like a failed delivery.
QCoro::Task<QString> ChatPageState::requireP2pNimConversation()
{
    QPointer<ChatPageState> self(this);
    std::shared_ptr<NimSession> nim = params_.nim;
    if (!nim)
        throw StateError(kNimConversationNotReady);
    auto login = nim->ensureLoggedIn(params_.session.accid, params_.session.token, client(),
                                     nimClientTypeFor(currentPlatformTag()));
    co_await login;
    // Must come before the next step, which reads the page's members again.
    if (!self)
        throw StateError(kNimConversationNotReady);
    NimConversationIdLookup lookup = [nim](QString target, int type) {
        return nim->conversationIds().officialNimConversationId(std::move(target), type);
    };
    auto resolve = nimConversationIdForMark(historyConversation(), lookup);
    const std::optional<QString> id = co_await resolve;
    const QString trimmed = id.value_or(QString()).trimmed();
    if (trimmed.isEmpty())
        throw StateError(kNimConversationNotReady);
    co_return trimmed;
}

// The page's own knowledge of a mute comes first, so while one is in force even a network failure
// is treated as a mute. Otherwise the failure's text decides.
bool ChatPageState::isMuteSendFailure(const std::exception_ptr &failure) const
{
    if (selfChatBanned() || muteAllBlocked())
        return true;
    const QString text = sendFailureText(failure);
    return text.contains(QStringLiteral("你已被禁言")) || text.contains(QStringLiteral("全员禁言"));
}

// Keeps the server's wording only when it speaks of the whole team being muted. Every other
// failure, of whatever type, falls through to the personal mute text.
QString ChatPageState::muteFailureText(const std::exception_ptr &failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const CoreException &e) {
        if (e.message().contains(QStringLiteral("全员禁言")))
            return e.message();
    } catch (...) {
    }
    return QStringLiteral("你已被禁言，暂时无法发言");
}

// A supplied source replaces the shared runtime entirely; send then also gives the gate no
// runtime, so the two are not mixed.
std::shared_ptr<const SensitiveLexicon> ChatPageState::sensitiveLexicon() const
{
    if (services_.sensitiveLexicon)
        return services_.sensitiveLexicon();
    return SensitiveRuntime::instance().lexicon();
}

// Without retryText this is a composer send, which uses and empties the input and the quote. A
// retry brings its own text and quote and leaves the composer alone. The result tells whether the
// message was delivered, even if the page went meanwhile.
QCoro::Task<bool> ChatPageState::send(std::optional<QString> retryText, std::optional<ChatQuote> retryQuote,
                                      std::optional<QString> reuseId)
{
    if (!mounted())
        co_return false;
    const bool composerSend = !retryText.has_value();
    const QString typed = composerSend ? input_ : *retryText;
    TextSendGateInput gateInput;
    gateInput.text = typed;
    gateInput.held = sendHeld();
    // Being set is what marks the block; the wording comes from showTeamLockedHint below.
    if (outgoingBlocked())
        gateInput.writeBlocked = QString();
    gateInput.lexicon = sensitiveLexicon();
    gateInput.runtime = services_.sensitiveLexicon ? nullptr : &SensitiveRuntime::instance();
    // A send under way makes another one a no-op, before anything is counted or shown.
    if (sending_ && !gateInput.held && !gateInput.writeBlocked)
        co_return false;
    const TextSendVerdict verdict = gateTextSend(gateInput);
    switch (verdict.refusal) {
    case TextSendRefusal::None:
        break;
    case TextSendRefusal::WriteBlocked:
        showTeamLockedHint();
        co_return false;
    default:
        if (!verdict.notice.isEmpty())
            Q_EMIT snack(verdict.notice);
        co_return false;
    }
    const QString text = verdict.trimmed;
    // A retry passes its old id, which lets the new bubble take the place of the failed one.
    const QString clientId = reuseId.value_or(newClientId());
    reuseId_ = clientId;
    const std::optional<ChatQuote> quote = composerSend ? quote_ : retryQuote;
    const QList<TeamMemberInfo> members = team_ ? team_->members : QList<TeamMemberInfo>();
    const PersonNameBook &names = services_.names ? *services_.names : PersonNameBook::instance();
    // Worked out from the text with the present members, on a retry too, instead of reusing the
    // failed bubble's mentions.
    const QList<ChatMention> mentions = mentionItemsForText(members, params_.session.accid, text, names);
    const std::optional<QString> extension = encodeChatExtension(mentions, quote);

    sending_ = true;
    ChatMessage pending = outgoingBase(clientId, QStringLiteral("text"));
    pending.body = text;
    pending.quote = quote;
    pending.mentions = mentions;
    // On a retry this removes the failed bubble, and the pending one goes to the end of the list.
    ChatHistory staged = historyWithout(messages_, {clientId});
    staged.append(shareChatMessage(pending));
    // The composer empties as the bubble appears: what is typed from now on is a new message.
    if (composerSend) {
        input_.clear();
        quote_.reset();
        Q_EMIT inputChanged();
    }
    showMessages(staged, true);

    QPointer<ChatPageState> self(this);
    std::shared_ptr<CoreClient> client = this->client();
    const QString token = params_.session.token;
    // Read before anything waits: the page may be gone when the IM conversation is known.
    std::shared_ptr<NimSession> nim = params_.nim;
    const Clock *now = &clock();
    std::optional<ChatMessage> sent;
    std::exception_ptr failure;
    try {
        if (wantsP2pSdk(QStringLiteral("text"))) {
            auto conversation = requireP2pNimConversation();
            const QString conversationId = co_await conversation;
            NimDirectSender sender(nim->sdk(), *now);
            auto direct = sender.sendP2pText(conversationId, text, clientId, extension);
            const NimDirectReceipt receipt = co_await direct;
            // The receipt supplies the ids and the time, while the status is set here because a
            // receipt without an exception means delivery.
            ChatMessage copy = pending;
            copy.clientMsgId = receipt.clientMsgId;
            copy.serverMsgId = receipt.serverMsgId;
            copy.sentAt = receipt.sentAt;
            copy.status = QStringLiteral("sent");
            copy.coreBacked = false;
            sent = copy;
        } else {
            auto resolve = resolveCoreCid();
            const qint64 conversationId = co_await resolve;
            SendMessageOptions options;
            options.text = text;
            options.serverExtension = extension;
            auto post = client->sendMessage(token, clientId, conversationId, QStringLiteral("text"), options);
            const ChatMessage reply = co_await post;
            // The status is taken from the server's reply rather than assumed to be "sent".
            ChatMessage copy = pending;
            copy.id = reply.id;
            copy.serverMsgId = reply.serverMsgId;
            copy.sentAt = reply.sentAt;
            copy.status = reply.status;
            sent = copy;
        }
    } catch (...) {
        failure = std::current_exception();
    }
    // Delivered or not, a page that went meanwhile is not touched; its caller hears which.
    if (gone(self))
        co_return sent.has_value();
    if (sent) {
        // Starts from the present messages_, so what arrived during the wait is kept. Both ids are
        // taken out because the direct receipt brings its own client id, and a copy listed under
        // either would show twice.
        ChatHistory list = historyWithout(messages_, {clientId, sent->clientMsgId});
        list.append(shareChatMessage(*sent));
        // Cleared before the read state is synced, so the next message need not wait for that.
        sending_ = false;
        reuseId_.reset();
        showMessages(list, false);
        Q_EMIT stickToLatest();
        auto sync = syncReadState();
        co_await sync;
        co_return true;
    }
    // Hands back the text as typed, before trimming, and only for a composer send.
    failedSend(failure, pending, composerSend ? std::optional<QString>(typed) : std::nullopt);
    co_return false;
}

// Ends a failed send in one of two ways. A mute removes the bubble and may return the text to the
// composer; any other failure leaves a failed bubble that can be retried.
void ChatPageState::failedSend(std::exception_ptr failure, const ChatMessage &pending,
                               std::optional<QString> composerText)
{
    ChatHistory list = historyWithout(messages_, {pending.clientMsgId});
    sending_ = false;
    reuseId_.reset();
    if (isMuteSendFailure(failure)) {
        showMessages(list, false);
        // The text goes back where it came from, unless something new was typed meanwhile.
        if (composerText && input_.trimmed().isEmpty() && !quote_) {
            input_ = *composerText;
            quote_ = pending.quote;
            Q_EMIT inputChanged();
        }
        Q_EMIT snack(muteFailureText(failure));
        reloadTeam();
        return;
    }
    // The failed bubble holds the text now; its retry sends it again with the same id.
    ChatMessage failed = pending;
    // Dated by the moment of failure, not by when the send began.
    failed.sentAt = clock().nowMicros();
    failed.status = QStringLiteral("failed");
    list.append(shareChatMessage(failed));
    showMessages(list, false);
    if (looksLikeTransportFailure(failure)) {
        // The offline hint shows once while the flag stays set: three failed sends leave three
        // failed bubbles but one hint. Other failures are reported each time.
        if (!offlineNoted_) {
            offlineNoted_ = true;
            Q_EMIT snackFor(kTextSendOfflineText, 2000);
        }
        return;
    }
    Q_EMIT snack(presentError(failure));
}

} // namespace orvane
