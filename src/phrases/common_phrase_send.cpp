/*
 * Takes a phrase from a source to the conversation: read the list, show the picker, then send the
 * choice through the picture or the text sender. A source is a pair of callables, so the flow does
 * not depend on where phrases are kept; the overload for a book only adapts it to that form.
 * Reading and sending have separate catch blocks, each with its own wording for the user.
 */
#include "phrases/common_phrase_send.h"

#include "core/transport/core_failures.h"
#include "phrases/common_phrase_book.h"
#include "phrases/common_phrase_picker.h"

#include <QPointer>
#include <QWidget>
#include <memory>

namespace orvane {

QCoro::Task<void> sendCommonPhrase(CommonPhrase phrase, CommonPhrasePictureReader reader,
                                   CommonPhrasePictureSender sendPicture, CommonPhraseTextSender sendText)
{
    if (phrase.kind == CommonPhraseKind::image) {
        std::optional<QByteArray> bytes;
        if (reader)
            bytes = co_await reader(phrase);
        // Empty bytes count as a missing picture, so an empty file is never sent.
        if (!bytes || bytes->isEmpty())
            throw CommonPhraseException(kCommonPhraseImageGone);
        const QString name = phrase.imagePath.value_or(QStringLiteral("image.jpg"));
        co_await sendPicture(std::move(*bytes), name);
        co_return;
    }
    // Trimmed before the test, so a phrase of spaces alone counts as empty.
    const QString text = phrase.text.value_or(QString()).trimmed();
    if (text.isEmpty())
        throw CommonPhraseException(kCommonPhraseEmptyText);
    co_await sendText(text);
}

CommonPhraseSource commonPhraseSourceOf(CommonPhraseBook book)
{
    // The picker and its thumbnails may outlive the caller's frame: both hold the book.
    auto held = std::make_shared<CommonPhraseBook>(std::move(book));
    CommonPhraseSource source;
    source.list = [held] { return held->list(); };
    source.reader = [held](CommonPhrase phrase) { return held->imageBytes(std::move(phrase)); };
    return source;
}

QCoro::Task<void> pickAndSendCommonPhrase(QWidget *context, CommonPhraseSource source, CommonPhraseNotice notice,
                                          CommonPhrasePictureSender sendPicture, CommonPhraseTextSender sendText)
{
    // The widget may be destroyed while this coroutine is suspended, so the pointer is tested
    // again after the list is read and after the picker closes.
    const QPointer<QWidget> anchor(context);
    QList<CommonPhrase> phrases;
    try {
        // Without a list function the phrases stay empty, and the picker opens with its hint on
        // how to add some.
        if (source.list)
            phrases = co_await source.list();
    } catch (...) {
        if (notice)
            notice(QStringLiteral("读取常用话术失败：") + presentError(std::current_exception()));
        co_return;
    }
    if (!anchor)
        co_return;
    // The picker's thumbnails and the sending below read pictures through the same reader.
    const CommonPhrasePictureReader reader = source.reader;
    const std::optional<CommonPhrase> chosen = co_await showCommonPhrasePicker(anchor, phrases, reader);
    if (!chosen || !anchor)
        co_return;
    try {
        co_await sendCommonPhrase(*chosen, reader, sendPicture, sendText);
    } catch (...) {
        if (notice)
            notice(QStringLiteral("发送失败：") + presentError(std::current_exception()));
    }
}

QCoro::Task<void> pickAndSendCommonPhrase(QWidget *context, CommonPhraseBook book, CommonPhraseNotice notice,
                                          CommonPhrasePictureSender sendPicture, CommonPhraseTextSender sendText)
{
    co_await pickAndSendCommonPhrase(context, commonPhraseSourceOf(std::move(book)), std::move(notice),
                                     std::move(sendPicture), std::move(sendText));
}

} // namespace orvane
