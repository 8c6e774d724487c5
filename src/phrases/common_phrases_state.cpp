/*
 * Keeps a page's phrase list in step with the book and lets the user add, edit or delete an entry
 * through the dialogs in the ports. Those three all hand their store call to guard, which holds
 * the busy flag, reports a failure by snack bar and reloads after success. The coroutines may
 * outlive the object, so after a wait they touch its members only once a QPointer proves it still
 * exists.
 */
#include "phrases/common_phrases_state.h"

#include "core/transport/core_failures.h"

#include <exception>

namespace orvane {

CommonPhrasesState::CommonPhrasesState(CommonPhraseBook book, CommonPhrasesPorts ports, QObject *parent)
    : QObject(parent), book_(std::move(book)), ports_(std::move(ports))
{
}

QCoro::Task<void> CommonPhrasesState::reload()
{
    QPointer<CommonPhrasesState> self(this);
    CommonPhraseBook book = book_;
    std::exception_ptr failure;
    QList<CommonPhrase> phrases;
    try {
        phrases = co_await book.list();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    loading_ = false;
    if (failure) {
        error_ = QStringLiteral("读取失败：") + presentError(failure);
    } else {
        // The list is replaced only on success; after a failed read the earlier phrases stay
        // beside the error.
        phrases_ = std::move(phrases);
        error_.reset();
    }
    Q_EMIT changed();
}

QCoro::Task<void> CommonPhrasesState::guard(std::function<QCoro::Task<void>()> action, QString failureLabel)
{
    if (busy_)
        co_return;
    QPointer<CommonPhrasesState> self(this);
    busy_ = true;
    Q_EMIT changed();
    std::exception_ptr failure;
    try {
        co_await action();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure) {
        if (ports_.snack)
            ports_.snack(failureLabel + QStringLiteral("：") + presentError(failure));
    } else {
        // reload() catches read failures itself and puts them in error_, so busy_ is still cleared
        // below. Its changed() goes out while busy() is true; the one at the end reports the idle
        // state.
        co_await reload();
        if (!self)
            co_return;
    }
    busy_ = false;
    Q_EMIT changed();
}

QCoro::Task<void> CommonPhrasesState::add()
{
    if (busy_ || loading_ || !ports_.chooseKind)
        co_return;
    QPointer<CommonPhrasesState> self(this);
    auto choosing = ports_.chooseKind();
    const std::optional<CommonPhraseKind> kind = co_await choosing;
    // Another change may have started while the sheet was open, so busy_ is tested again.
    if (!self || !kind || busy_)
        co_return;
    CommonPhraseBook book = book_;
    if (*kind == CommonPhraseKind::text) {
        if (!ports_.editText)
            co_return;
        auto editing = ports_.editText(std::nullopt);
        const std::optional<QString> text = co_await editing;
        if (!self || !text)
            co_return;
        co_await guard([book, text = *text]() mutable -> QCoro::Task<void> { co_await book.addText(text); },
                       QStringLiteral("添加失败"));
        co_return;
    }
    auto pick = ports_.pickPicture;
    // The picture is chosen inside the guarded action, so the page is busy during the choice; the
    // text path waits for its text first. A dismissed choice ends normally and still causes a
    // reload.
    co_await guard(
        [book, pick]() mutable -> QCoro::Task<void> {
            if (!pick)
                co_return;
            const std::optional<PickedPhrasePicture> picture = co_await pick();
            if (picture)
                co_await book.addImage(picture->bytes, picture->name);
        },
        QStringLiteral("添加失败"));
}

QCoro::Task<void> CommonPhrasesState::edit(CommonPhrase phrase)
{
    if (busy_)
        co_return;
    QPointer<CommonPhrasesState> self(this);
    CommonPhraseBook book = book_;
    if (phrase.kind == CommonPhraseKind::text) {
        if (!ports_.editText)
            co_return;
        auto editing = ports_.editText(phrase.text);
        const std::optional<QString> text = co_await editing;
        if (!self || !text)
            co_return;
        co_await guard([book, id = phrase.id, text = *text]() mutable -> QCoro::Task<void> {
            co_await book.updateText(id, text);
        }, QStringLiteral("修改失败"));
        co_return;
    }
    auto pick = ports_.pickPicture;
    co_await guard(
        [book, pick, id = phrase.id]() mutable -> QCoro::Task<void> {
            if (!pick)
                co_return;
            const std::optional<PickedPhrasePicture> picture = co_await pick();
            if (picture)
                co_await book.updateImage(id, picture->bytes, picture->name);
        },
        QStringLiteral("修改失败"));
}

QCoro::Task<void> CommonPhrasesState::remove(CommonPhrase phrase)
{
    CommonPhraseBook book = book_;
    // No busy test is needed before this: guard drops the call while another change is running.
    co_await guard([book, id = phrase.id]() mutable -> QCoro::Task<void> { co_await book.remove(id); },
                   QStringLiteral("删除失败"));
}

} // namespace orvane

#include "moc_common_phrases_state.cpp"
