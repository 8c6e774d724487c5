/*
 * Clears a conversation's history for the user and takes it off the list, either directly or after
 * a confirmation sheet. The steps build on each other: find the IM id, clear the IM history, mark
 * the time, delete the IM conversation, then delete the product server's row. A missing id or a
 * failed clear ends it with a text and without onCleared; a delete that fails later is left to the
 * queue or reported as a row that stayed. The sheet builders answer through a QVariant, which the
 * confirmation coroutines turn into a typed result.
 */
#include "chat/chat_clear_history.h"

#include "ui/kit/ovix_button.h"
#include "ui/kit/twin_shower.h"
#include "ui/theme/app_colors.h"
#include "ui/theme/ovix_theme.h"
#include "chat/chat_clear_store.h"
#include "core/api/core_client.h"
#include "core/transport/errors.h"
#include "im/housekeeping/conv_cloud_delete_commit.h"
#include "im/housekeeping/conv_cloud_delete_queue.h"
#include "im/read/nim_read_port.h"
#include "imsdk/nim_message_service.h"
#include "imsdk/nim_sdk.h"

#include <QCheckBox>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>
#include <QWidget>

namespace orvane {

Json YunxinClearHistoryRequest::toJson() const
{
    Json json = Json::object();
    json["conversationId"] = conversationId.toStdString();
    json["deleteRoam"] = deleteRoam;
    json["onlineSync"] = onlineSync;
    return json;
}

namespace {

// Takes the request by value so that it lives in the coroutine across the wait. A status that is
// not ok becomes a StateError, which performClearConversation turns into the failure text.
QCoro::Task<void> clearYunxinHistory(NimSdk *sdk, YunxinClearHistoryRequest request)
{
    NimClearHistoryOption option;
    option.conversationId = request.conversationId;
    option.deleteRoam = request.deleteRoam;
    option.onlineSync = request.onlineSync;
    option.clearMode = NimClearHistoryMode::All;
    auto clearing = sdk->messageService().clearHistoryMessage(std::move(option));
    const NimStatus status = co_await clearing;
    if (!status.ok())
        throw StateError(kChatClearFailedText);
}

void chatClearTell(const std::function<void(QString)> &notify, const QString &text)
{
    if (notify)
        notify(text);
}

} // namespace

ChatImHistoryClear clearYunxinHistoryWith(NimSdk &sdk)
{
    // Only a pointer is kept, so the SDK must outlive the returned function and any clear it
    // started.
    NimSdk *held = &sdk;
    return [held](YunxinClearHistoryRequest request) { return clearYunxinHistory(held, std::move(request)); };
}

QCoro::Task<void> performClearConversation(ConversationSummary conversation, std::shared_ptr<CoreClient> core,
                                           std::shared_ptr<NimReadPort> readPort,
                                           std::function<void(QString)> notify, std::function<void()> onCleared,
                                           SessionInfo session, ChatClearServices services)
{
    std::optional<QString> found = conversation.nimConversationId;
    // When the lookup is set, its answer replaces the summary's own id, even if that answer is
    // none.
    if (services.nimId) {
        auto finding = services.nimId(conversation);
        found = co_await finding;
    }
    const QString nimId = found.value_or(QString()).trimmed();
    if (nimId.isEmpty()) {
        chatClearTell(notify, kChatClearNoImText);
        co_return;
    }

    bool cleared = false;
    try {
        if (!services.clearIm)
            throw StateError(kChatClearFailedText);
        // The two flags are deleteRoam and onlineSync, in the struct's order; both are off by
        // default, so they have to be passed.
        auto clearing = services.clearIm(YunxinClearHistoryRequest{nimId, true, true});
        co_await clearing;
        cleared = true;
    } catch (...) {
    }
    if (!cleared) {
        chatClearTell(notify, kChatClearFailedText);
        co_return;
    }
    // The mark comes only after the IM clear succeeded, because it hides everything sent at or
    // before it: set earlier, it would hide messages that a failed clear left in place. The clock
    // is read after the wait, so messages sent while the clear was running are covered too.
    ChatClearStore &store = services.clearStore ? *services.clearStore : ChatClearStore::instance();
    const Instant now = (services.clock ? *services.clock : systemClock()).nowMicros();
    auto marking = store.mark(session.accid, chatClearKeyOf(conversation), now);
    co_await marking;

    const std::shared_ptr<ConvCloudDeleteQueue> queue = services.queue;
    // takenOff says the conversation leaves the list, pending that some delete is still owed.
    // Failed gives false and false, Queued gives true and true, any other outcome or no read port
    // gives true and false.
    bool takenOff = true;
    bool pending = false;
    if (readPort) {
        ConvDeleteAction remove = [readPort, nimId](bool localOnly) {
            return readPort->deleteConversation(nimId, localOnly);
        };
        auto committing = commitUserCloudDelete(std::move(remove), nimId, services.online, queue, services.timers);
        const UserCloudDelete outcome = co_await committing;
        takenOff = outcome != UserCloudDelete::Failed;
        pending = outcome == UserCloudDelete::Queued;
    }
    // An id above 0 means the product server has a row to delete, and core must not be null then.
    // After a failed IM delete neither branch runs, so the server's row stays as well.
    if (takenOff && conversation.id > 0) {
        bool coreFailed = false;
        try {
            auto deleting = core->deleteConversation(session.token, conversation.id);
            co_await deleting;
        } catch (...) {
            // Only noted here, because C++ does not allow co_await inside a catch handler and the
            // follow-up has to wait on the queue.
            coreFailed = true;
        }
        if (coreFailed && queue && readPort) {
            // The IM conversation is gone already: the queue owes the server's side, as with
            // a delete from the list.
            auto owing = queue->enqueue(nimId, !pending);
            co_await owing;
            pending = true;
        } else if (coreFailed) {
            if (pending && queue) {
                auto forgetting = queue->forget(nimId);
                co_await forgetting;
            }
            // Without a queue and a read port nobody can finish the server's delete later, so the
            // row is reported as kept rather than deferred.
            takenOff = false;
            pending = false;
        } else if (pending && queue) {
            // The server's row is gone and only the IM delete is still owed, so the queued entry
            // is told that this half is done.
            auto done = queue->markCoreDone(nimId);
            co_await done;
        }
    } else if (takenOff && queue) {
        // Only the IM service knows this conversation: the queue completes it.
        auto queued = queue->enqueue(nimId, !pending);
        co_await queued;
    }
    // Runs even when the row stayed on the list, since the history itself is cleared by now.
    if (onCleared)
        onCleared();
    // A kept row wins over a deferred one. For example, a Queued IM delete followed by a
    // successful server delete leaves takenOff and pending both true, which gives the deferred
    // text.
    chatClearTell(notify, !takenOff ? kChatClearedKeptText : pending ? kChatClearedDeferredText : kChatClearedText);
}

namespace {

TwinShowerSpec chatClearConfirmSpec(const OvixTheme &theme, TwinShowerRoute &route)
{
    TwinShowerSpec spec;
    spec.title = kChatClearTitle;
    spec.showClose = true;
    auto *body = new QLabel(QStringLiteral("仅清空自己这边的消息，对方不受影响。该会话会从聊天列表中删除。"));
    body->setWordWrap(true);
    body->setTextFormat(Qt::PlainText);
    spec.content = body;
    // The buttons reach the sheet through a QPointer, so a click after the route is gone does
    // nothing.
    QPointer<TwinShowerRoute> sheet(&route);
    auto *cancel = new OvixButton(theme, QStringLiteral("取消"), OvixButtonLook{OvixButtonVariant::text});
    cancel->setKey(QStringLiteral("chatSettingsClearCancel"));
    cancel->setAction([sheet] {
        if (sheet)
            sheet->pop(QVariant(false));
    });
    OvixButtonLook danger{OvixButtonVariant::text};
    danger.foreground = OvixColors::danger();
    auto *confirm = new OvixButton(theme, QStringLiteral("清空"), danger);
    confirm->setKey(QStringLiteral("chatSettingsClearConfirm"));
    confirm->setAction([sheet] {
        if (sheet)
            sheet->pop(QVariant(true));
    });
    spec.actions = {cancel, confirm};
    return spec;
}

TwinShowerSpec actionConfirmSpec(const OvixTheme &theme, TwinShowerRoute &route, const QString &confirmKey,
                                 const QString &confirmLabel, const QString &message, const QString &title)
{
    TwinShowerSpec spec;
    spec.title = title;
    spec.showClose = true;
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    auto *text = new QLabel(message);
    text->setWordWrap(true);
    // The message comes from the caller; plain text keeps QLabel from detecting markup in it and
    // rendering it as rich text.
    text->setTextFormat(Qt::PlainText);
    column->addWidget(text);
    auto *box = new QCheckBox(QStringLiteral("清空聊天记录"));
    box->setObjectName(QStringLiteral("actionClearChat"));
    box->setContentsMargins(0, 0, 0, 0);
    column->addWidget(box);
    spec.content = body;

    QPointer<TwinShowerRoute> sheet(&route);
    auto *cancel = new OvixButton(theme, QStringLiteral("取消"), OvixButtonLook{OvixButtonVariant::text});
    cancel->setAction([sheet] {
        // Pops without a value: in this sheet false already means confirmed with the box unticked,
        // so backing out needs an answer of its own.
        if (sheet)
            sheet->pop();
    });
    OvixButtonLook danger{OvixButtonVariant::text};
    danger.foreground = OvixColors::danger();
    auto *confirm = new OvixButton(theme, confirmLabel, danger);
    confirm->setKey(confirmKey);
    // The box is read at the moment of the click, and a box that no longer exists counts as
    // unticked.
    QPointer<QCheckBox> checked(box);
    confirm->setAction([sheet, checked] {
        if (sheet)
            sheet->pop(QVariant(checked && checked->isChecked()));
    });
    spec.actions = {cancel, confirm};
    return spec;
}

// Closing the sheet without an answer gives an invalid QVariant, which counts as no, just like the
// cancel button's false.
QCoro::Task<bool> chatClearConfirmed(QCoro::Task<QVariant> shown)
{
    const QVariant answer = co_await std::move(shown);
    co_return answer.isValid() && answer.toBool();
}

} // namespace

// Has three results: none when there is no context or the user backs out, clearHistory false for a
// plain confirm, and true when the box was ticked as well.
QCoro::Task<std::optional<ActionConfirm>> confirmActionWithOptionalClear(QString confirmKey, QString confirmLabel,
                                                                         QWidget *context, QString message,
                                                                         QString title)
{
    if (!context)
        co_return std::nullopt;
    const OvixTheme theme = ovixSnowTheme();
    TwinShower::Builder builder = [theme, confirmKey, confirmLabel, message, title](TwinShowerRoute &route) {
        return actionConfirmSpec(theme, route, confirmKey, confirmLabel, message, title);
    };
    auto showing = TwinShower::show(context, theme, std::move(builder));
    const QVariant answer = co_await showing;
    if (!answer.isValid())
        co_return std::nullopt;
    co_return ActionConfirm{answer.toBool()};
}

QCoro::Task<void> clearConversationHistory(QWidget *context, ConversationSummary conversation,
                                           std::shared_ptr<CoreClient> core, std::shared_ptr<NimReadPort> readPort,
                                           std::function<void(QString)> notify, std::function<void()> onCleared,
                                           SessionInfo session, ChatClearServices services)
{
    if (!context)
        co_return;
    QPointer<QWidget> asking(context);
    const OvixTheme theme = ovixSnowTheme();
    TwinShower::Builder builder = [theme](TwinShowerRoute &route) { return chatClearConfirmSpec(theme, route); };
    auto confirming = chatClearConfirmed(TwinShower::show(context, theme, std::move(builder)));
    const bool yes = co_await confirming;
    // The widget may be destroyed while the sheet is open; then nothing is cleared, even after a
    // yes. From here on the context is no longer used.
    if (!yes || !asking)
        co_return;
    auto clearing = performClearConversation(std::move(conversation), std::move(core), std::move(readPort),
                                             std::move(notify), std::move(onCleared), std::move(session),
                                             std::move(services));
    co_await clearing;
}

} // namespace orvane
