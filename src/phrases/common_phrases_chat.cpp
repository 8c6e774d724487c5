/*
 * Connects the phrase picker to a chat page by giving it a book for the page's account and three
 * callbacks, for notices, pictures and texts. Each callback holds a guarded pointer to the page
 * and does nothing once the page is gone or unmounted. A blocked conversation gets a hint instead
 * of the picker.
 */
#include "phrases/common_phrases_chat.h"

#include "chat/screens/chat_page_state.h"
#include "phrases/common_phrase_book.h"
#include "phrases/common_phrase_send.h"
#include "phrases/common_phrase_store.h"

#include <QWidget>

namespace orvane {

QCoro::Task<void> openCommonPhrasesForChat(QPointer<ChatPageState> page, QPointer<QWidget> anchor,
                                           std::shared_ptr<CommonPhraseStore> store)
{
    if (!page || !page->mounted() || !anchor)
        co_return;
    if (page->outgoingBlocked()) {
        page->showTeamLockedHint();
        co_return;
    }
    // Nothing is awaited between the first check and here, so the page is still there.
    CommonPhraseBook book(store ? store : defaultCommonPhraseStore(), page->params().session.accid);
    CommonPhraseNotice notice = [page](QString text) {
        if (page && page->mounted())
            Q_EMIT page->snack(text);
    };
    CommonPhrasePictureSender sendPicture = [page](QByteArray bytes, QString name) -> QCoro::Task<void> {
        // Only the sender's own copy of the guard is read after the call starts.
        const QPointer<ChatPageState> target = page;
        if (!target || !target->mounted())
            co_return;
        co_await target->sendImageBytes(std::move(bytes), std::move(name), false);
    };
    CommonPhraseTextSender sendText = [page](QString text) -> QCoro::Task<void> {
        const QPointer<ChatPageState> target = page;
        if (!target || !target->mounted())
            co_return;
        // The exception travels in the task and surfaces where the send is awaited, so a busy page
        // does not start a second text.
        if (target->sending())
            throw CommonPhraseException(kCommonPhraseSendBusy);
        co_await target->send(std::move(text), std::nullopt, ChatPageState::newClientId());
    };
    co_await pickAndSendCommonPhrase(anchor, std::move(book), std::move(notice), std::move(sendPicture),
                                     std::move(sendText));
}

} // namespace orvane
