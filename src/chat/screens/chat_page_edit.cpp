/*
 * Carries out what a user does to one chat message: editing, copying, forwarding, favouriting,
 * deleting, and turning voice into text. The slower actions are coroutines that take the message
 * by value, since the list can change or the page can close while they wait, and they test
 * gone(self) before using the page again. Forward and delete first look up the IM service's own
 * record through resolveActionNim. List changes are made on a copy and handed to showMessages,
 * while results the user should read leave through the snack signal.
 */
#include "chat/screens/chat_page_state.h"

#include "chat/rows/chat_message_kind.h"
#include "chat/sending/chat_media_lane.h"
#include "core/api/core_client.h"
#include "core/base/debug_log.h"
#include "core/transport/errors.h"
#include "core/base/redact.h"
#include "im/favourites/favourite_messages.h"
#include "im/send/message_ops.h"
#include "im/session/nim_session.h"
#include "im/session/nim_session_log.h"

#include <QClipboard>
#include <QGuiApplication>

namespace orvane {
namespace {

const QString kEditFailedText = QStringLiteral("编辑失败，请稍后重试");

// The status is compared as text, so any other value, even an unknown one, counts as sent. Both
// forward and favorite ask this before anything else is started.
bool editNotSentYet(const ChatMessage &message)
{
    return message.status == QLatin1String("pending") || message.status == QLatin1String("failed");
}

// The IM bridge's own texts reach the user; anything else reads as a plain failure.
QString editFailureText(const std::exception_ptr &failure)
{
    try {
        // Rethrowing gets the typed exception back out of the pointer, which must not be empty. A
        // StateError with a blank message falls through to the general text, like any other type.
        std::rethrow_exception(failure);
    } catch (const StateError &error) {
        if (!error.message().trimmed().isEmpty())
            return error.message();
    } catch (...) {
    }
    return kEditFailedText;
}

} // namespace

// The answer hangs on the clock and the user's team role at this moment, so an earlier yes can
// turn into a no. That is why editMessage asks again when it starts.
bool ChatPageState::canModify(const ChatMessage &message) const
{
    return isTeam() && canModifyMessage(message, clock().nowMicros(), selfTeamRole());
}

QCoro::Task<void> ChatPageState::editMessage(ChatMessage message)
{
    if (!mounted() || !canModify(message) || !hooks_.editText)
        co_return;
    // Has to be taken before the first co_await: a QPointer turns null when the page is destroyed,
    // where a plain this would dangle.
    QPointer<ChatPageState> self(this);
    auto asking = hooks_.editText(message.body);
    const std::optional<QString> entered = co_await asking;
    if (gone(self) || !entered)
        co_return;
    // A refusal is shown to the user, while unchanged text ends the edit silently and costs no
    // call to the service.
    const ChatEditCheck check = chatCheckEditText(*entered, message);
    if (check.refusal) {
        Q_EMIT snack(*check.refusal);
        co_return;
    }
    if (check.unchanged)
        co_return;

    std::optional<ChatMessage> edited;
    try {
        // This copy of the shared pointer keeps the session alive through the wait, even if the
        // page and its params_ go away.
        std::shared_ptr<NimSession> nim = params_.nim;
        // A missing session is thrown as a StateError so that it takes the same path to the user
        // as a failed call.
        if (!nim)
            throw StateError(kEditFailedText);
        NimMessageOps ops(nim->sdk(), clock());
        auto modifying
            = ops.modifyTextMessage(actionConversationId(), message, check.text, clock().nowMicros(), conversationTypeCode());
        edited = co_await modifying;
    } catch (...) {
        const std::exception_ptr failure = std::current_exception();
        if (!gone(self))
            Q_EMIT snack(editFailureText(failure));
        co_return;
    }
    if (gone(self))
        co_return;

    // The id from the edited message wins, then the one from the original, then an empty string.
    // With none on the edited message and " 88 " on the original, the result is "88".
    const QString serverId = edited->serverMsgId.value_or(message.serverMsgId.value_or(QString())).trimmed();
    if (isTeam() && !serverId.isEmpty()) {
        // The loaded team record is preferred; a missing record or a blank id there falls back to
        // the conversation's peer.
        const QString teamId
            = (team_ && !team_->teamId.trimmed().isEmpty() ? team_->teamId
                                                            : params_.conversation.peer.teamId.value_or(QString()))
                  .trimmed();
        if (!teamId.isEmpty() && client()) {
            try {
                // The service has already accepted the edit here. The bubble keeps its old text
                // until this call ends, because the list is updated only further down.
                auto auditing = client()->recordOwnerEditAudit(params_.session.token, teamId,
                                                                     message.senderAccid, serverId, check.text);
                co_await auditing;
            } catch (...) {
                // The edit stands without its audit line.
                debugLog(QStringLiteral("编辑审计失败 ") + redact(failureText(std::current_exception())));
            }
            if (gone(self))
                co_return;
        }
    }
    // Looked up only now, as rows may have moved during the waits. A negative index means the
    // message has left the list, so there is no bubble to update.
    const qsizetype at = indexOfChatMessage(message);
    if (at < 0)
        co_return;
    ChatHistory list = messages_;
    ChatMessage::Changes changes;
    // Only the body is replaced. The row gets a new shared message, so whoever still holds the
    // previous one keeps seeing the old text.
    changes.body = edited->body;
    list[at] = shareChatMessage(list.at(at)->copyWith(changes));
    showMessages(list, false);
}

bool ChatPageState::voiceTextShown(const ChatMessage &message) const
{
    const QString key = voiceToTextKey(message);
    return voiceTextShown_.contains(key) && voiceTexts_.contains(key);
}

bool ChatPageState::voiceTextLoading(const ChatMessage &message) const
{
    return voiceTextBusy_.contains(voiceToTextKey(message));
}

std::optional<QString> ChatPageState::voiceUnderBubble(const ChatMessage &message) const
{
    if (message.kind != QLatin1String("audio") || chatIsRecalled(message))
        return std::nullopt;
    // Loading is tested before the stored text, so a running conversion shows its progress line.
    if (voiceTextLoading(message))
        return QStringLiteral("转文字中…");
    if (voiceTextShown(message))
        return voiceTexts_.value(voiceToTextKey(message));
    return std::nullopt;
}

// A tap hides a shown text, shows a stored one, is ignored while a conversion runs, and otherwise
// asks the service. The order matters: the first two cases need no service call.
QCoro::Task<void> ChatPageState::toggleVoiceText(ChatMessage message)
{
    if (!mounted() || !chatMayVoiceToText(message))
        co_return;
    const QString key = voiceToTextKey(message);
    if (voiceTextShown_.contains(key)) {
        voiceTextShown_.remove(key);
        Q_EMIT changed();
        co_return;
    }
    // A text recognised once is shown again without asking the service a second time.
    if (voiceTexts_.contains(key)) {
        voiceTextShown_.insert(key);
        Q_EMIT changed();
        co_return;
    }
    if (voiceTextBusy_.contains(key))
        co_return;
    // Set before the wait, so that a second tap meanwhile stops at the check above. Failures are
    // caught below so that the mark is still removed when the page is there.
    voiceTextBusy_.insert(key);
    Q_EMIT changed();
    QPointer<ChatPageState> self(this);
    // Stays empty when there is no session or the call throws, which reads as a failure. An empty
    // string means nothing was recognised; it is not stored, so the next tap asks the service
    // again.
    std::optional<QString> text;
    try {
        std::shared_ptr<NimSession> nim = params_.nim;
        if (nim) {
            NimMessageOps ops(nim->sdk(), clock());
            auto converting = ops.voiceToTextOf(message);
            text = co_await converting;
        }
    } catch (...) {
        debugLog(QStringLiteral("转文字失败 ") + redact(failureText(std::current_exception())));
    }
    if (gone(self))
        co_return;
    voiceTextBusy_.remove(key);
    if (!text) {
        Q_EMIT changed();
        Q_EMIT snack(QStringLiteral("转文字失败，请稍后再试"));
    } else if (text->isEmpty()) {
        Q_EMIT changed();
        Q_EMIT snack(QStringLiteral("没有识别到文字"));
    } else {
        voiceTexts_.insert(key, *text);
        voiceTextShown_.insert(key);
        Q_EMIT changed();
    }
}

void ChatPageState::copyMessageText(const ChatMessage &message)
{
    const std::optional<QString> text = chatMessageCopyText(message);
    if (!text)
        return;
    if (QClipboard *clipboard = QGuiApplication::clipboard())
        clipboard->setText(*text);
    if (mounted())
        Q_EMIT snack(QStringLiteral("已复制"));
}

QCoro::Task<void> ChatPageState::forward(ChatMessage message)
{
    if (!mounted())
        co_return;
    if (editNotSentYet(message)) {
        Q_EMIT snack(QStringLiteral("消息还没发出，不能转发"));
        co_return;
    }
    QPointer<ChatPageState> self(this);
    // The source message is looked up before the target is picked, so nobody chooses a
    // conversation for a message that cannot be forwarded.
    auto resolving = resolveActionNim(message);
    const std::optional<NimMessage> found = co_await resolving;
    if (gone(self))
        co_return;
    if (!found) {
        Q_EMIT snack(messageIsPlaceholder(message) ? QStringLiteral("记录里这条是占位，云信没有原消息，无法转发")
                                                   : QStringLiteral("云信没有这条消息，无法转发"));
        co_return;
    }
    auto picking = pickForwardConversation();
    const std::optional<QString> target = co_await picking;
    if (gone(self) || !target)
        co_return;
    try {
        NimMessageOps ops(params_.nim->sdk(), clock());
        auto sending = ops.forwardNimMessage(*found, *target);
        co_await sending;
    } catch (...) {
        logNimFailure(QStringLiteral("转发"), std::nullopt, std::nullopt, std::current_exception());
        if (!gone(self))
            Q_EMIT snack(QStringLiteral("转发没有发出去"));
        co_return;
    }
    if (!gone(self))
        Q_EMIT snack(QStringLiteral("已转发"));
}

QCoro::Task<void> ChatPageState::favorite(ChatMessage message)
{
    if (!mounted())
        co_return;
    if (editNotSentYet(message)) {
        Q_EMIT snack(QStringLiteral("消息还没发出，先不收藏"));
        co_return;
    }
    const bool placeholder = messageIsPlaceholder(message);
    // The call below receives a bare pointer to the SDK, and this local share keeps its owner
    // alive until the wait is over.
    std::shared_ptr<NimSession> nim = params_.nim;
    if (!nim) {
        Q_EMIT snack(favoriteSnack(FavoriteOutcome{}, placeholder));
        co_return;
    }
    QPointer<ChatPageState> self(this);
    auto saving = favoriteMessage(&nim->sdk(), params_.session.token, client(), message, message.sentAt,
                                  isTeam() ? QStringLiteral("group") : QStringLiteral("chat"), title());
    const FavoriteOutcome outcome = co_await saving;
    if (!gone(self))
        Q_EMIT snack(favoriteSnack(outcome, placeholder));
}

QCoro::Task<void> ChatPageState::deleteMessage(ChatMessage message)
{
    QPointer<ChatPageState> self(this);
    auto deleting = deleteOne(std::move(message));
    // An empty answer means there is no failure to report, so it turns into the "deleted" text;
    // otherwise the answer is itself the text to show.
    const std::optional<QString> failure = co_await deleting;
    if (!gone(self))
        Q_EMIT snack(failure.value_or(QStringLiteral("已删除")));
}

void ChatPageState::removeListed(const ChatMessage &message)
{
    ChatHistory list = messages_;
    const qsizetype before = list.size();
    // Both ids must match here. If no row does, for instance because its id changed after this
    // copy was taken, indexOfChatMessage gets a second try, and the list stays untouched if that
    // fails too.
    list.removeIf([&message](const SharedChatMessage &m) {
        return m->clientMsgId == message.clientMsgId && m->id == message.id;
    });
    if (list.size() == before) {
        const qsizetype at = indexOfChatMessage(message);
        if (at < 0)
            return;
        list.removeAt(at);
    }
    showMessages(list, false);
}

QCoro::Task<std::optional<QString>> ChatPageState::deleteOne(ChatMessage message)
{
    switch (chatDeletePlanOf(message)) {
    case ChatDeletePlan::removeLocally:
        // A failed media bubble lives on in the conversation's lane until it is deleted.
        lane().forget(message.clientMsgId);
        removeListed(message);
        co_return std::nullopt;
    case ChatDeletePlan::refuse:
        // The send of a pending text cannot be stopped: its bubble would come back as sent.
        co_return kDeleteWhileSendingText;
    case ChatDeletePlan::cancelThenRemove: {
        // Only a running upload can be stopped. Still being compressed, or already handed over
        // for delivery, the message would come back once it is sent: the delete is refused.
        const QString id = message.clientMsgId;
        // While preparing, running is true and stoppable false, so the delete is refused.
        // Uploading without a handover makes both true and the cancel goes ahead. With neither
        // stage active both are false, and the cancel goes ahead as well.
        const bool stoppable = mediaCopies().uploading(id) && !mediaCopies().handedOver(id);
        const bool running = mediaCopies().preparing(id) || mediaCopies().uploading(id);
        if (!hooks_.cancelUpload || (running && !stoppable))
            co_return kDeleteWhileSendingText;
        const qsizetype at = indexOfChatMessage(message);
        // The hook gets the listed message where there is one, otherwise a shared copy of the
        // message passed in.
        hooks_.cancelUpload(at >= 0 ? messages_.at(at) : shareChatMessage(message));
        if (mounted())
            removeListed(message);
        co_return std::nullopt;
    }
    case ChatDeletePlan::throughIm:
        break;
    }
    QPointer<ChatPageState> self(this);
    auto resolving = resolveActionNim(message);
    const std::optional<NimMessage> found = co_await resolving;
    // Nothing has been deleted at this point. The empty answer is not shown as a success, because
    // deleteMessage finds the page gone too.
    if (gone(self))
        co_return std::nullopt;
    if (!found)
        co_return messageIsPlaceholder(message) ? QStringLiteral("记录里这条是占位，云信没有原消息，无法删除")
                                                : QStringLiteral("云信没有这条消息，无法删除");
    // The row is removed only after the service has deleted its message, so a failure here leaves
    // the bubble in place.
    try {
        NimMessageOps ops(params_.nim->sdk(), clock());
        auto deleting = ops.deleteNimMessage(*found);
        co_await deleting;
    } catch (...) {
        logNimFailure(QStringLiteral("删除"), std::nullopt, std::nullopt, std::current_exception());
        co_return QStringLiteral("云信没有删掉这条消息");
    }
    if (!gone(self))
        removeListed(message);
    co_return std::nullopt;
}

// Without a session the answer is empty, and callers handle that like a message that was not
// found.
QCoro::Task<std::optional<NimMessage>> ChatPageState::resolveActionNim(ChatMessage message)
{
    const std::shared_ptr<NimSession> nim = params_.nim;
    if (!nim)
        co_return std::nullopt;
    NimMessageOps ops(nim->sdk(), clock());
    auto resolving = ops.resolveNimMessage(actionConversationId(), message, conversationTypeCode());
    // Awaited here instead of handing the task on, so that ops and the session share in this frame
    // outlive the lookup.
    co_return co_await resolving;
}

} // namespace orvane

namespace orvane {

// Works from a recording on disk instead of a chat message. It touches no page state after the
// wait, so it needs no gone(self) test; a missing session and a failed call both give an empty
// result.
QCoro::Task<std::optional<QString>> ChatPageState::transcribeClip(QString path, qint64 milliseconds)
{
    std::shared_ptr<NimSession> nim = params_.nim;
    if (!nim)
        co_return std::nullopt;
    try {
        NimMessageOps ops(nim->sdk(), clock());
        auto converting = ops.voiceToTextFromLocalPath(milliseconds, std::move(path));
        co_return co_await converting;
    } catch (...) {
        debugLog(QStringLiteral("录音转文字失败 ") + redact(failureText(std::current_exception())));
    }
    co_return std::nullopt;
}

} // namespace orvane
