/*
 * Wires the common-phrase picker to a child window: the link supplies the phrases and pictures,
 * the controller shows notices and sends the choice. The link is held by shared pointer, so it
 * outlasts the controller while the picker still reads from it. The controller is reached through
 * guarded pointers, and its callbacks do nothing once it is gone.
 */
#include "desktop/child/dsk_child_phrases.h"

#include "desktop/child/dsk_child_controller.h"
#include "desktop/child/dsk_child_link.h"
#include "phrases/common_phrase_send.h"
#include "phrases/common_phrases_chat.h"

#include <QWidget>

namespace orvane {

QCoro::Task<void> openDskChildPhrases(QPointer<DskChildController> controller, QPointer<QWidget> anchor)
{
    if (!controller || !anchor || !controller->canUsePhrases())
        co_return;
    const std::shared_ptr<DskChildLink> link = controller->link();
    CommonPhraseSource source;
    source.list = [link] { return link->phrases(); };
    source.reader = [link](CommonPhrase phrase) { return link->phrasePicture(std::move(phrase.id)); };
    CommonPhraseNotice notice = [controller](QString text) {
        if (controller)
            controller->showError(text);
    };
    CommonPhrasePictureSender sendPicture = [controller](QByteArray bytes, QString name) -> QCoro::Task<void> {
        // Only the sender's own copy of the guard is read after the call starts.
        const QPointer<DskChildController> target = controller;
        if (!target)
            co_return;
        // No second send is started while one runs; the refusal is thrown, so it reaches whoever
        // awaits this sender.
        if (target->state().sending)
            throw CommonPhraseException(kCommonPhraseSendBusy);
        co_await target->sendPicture(std::move(bytes), std::move(name));
    };
    CommonPhraseTextSender sendText = [controller](QString text) -> QCoro::Task<void> {
        // The captures belong to the lambda object, which may go while this is suspended; the
        // local copy stays in the coroutine frame.
        const QPointer<DskChildController> target = controller;
        if (!target)
            co_return;
        if (target->state().sending)
            throw CommonPhraseException(kCommonPhraseSendBusy);
        co_await target->sendPhraseText(std::move(text));
    };
    co_await pickAndSendCommonPhrase(anchor, std::move(source), std::move(notice), std::move(sendPicture),
                                     std::move(sendText));
}

} // namespace orvane
