/*
 * Lists, adds, edits and removes one account's phrases on top of a shared store that holds the
 * index text and the picture files. Each edit is a step handed to change(), which runs it through
 * the store's changesOf for the account; the step reads the index afresh, alters the list in
 * memory and writes it back whole. New texts and pictures are checked before a step is handed
 * over, so bad input throws without touching the store. Plain reads do not go through change().
 */
#include "phrases/common_phrase_book.h"

#include "core/base/time_source.h"
#include "phrases/common_phrase_store.h"

namespace orvane {
namespace {

// For the id "p1700000000000000_7", sequence number 8 and "jpg" this gives
// "p1700000000000000_7_8.jpg". The extra number gives a replacement picture for the same phrase a
// new name, so the old file is not overwritten.
QString newCommonPhraseFileName(const QString &id, const QString &ext)
{
    return id + QLatin1Char('_') + QString::number(nextCommonPhraseSequence()) + QLatin1Char('.') + ext;
}

// The first phrase with the id and the wanted kind; -1 when there is none.
qsizetype commonPhraseIndexOf(const QList<CommonPhrase> &phrases, const QString &id, bool image)
{
    for (qsizetype i = 0; i < phrases.size(); ++i) {
        // The kind must match too, so a text edit cannot land on a picture phrase, nor a picture
        // on a text.
        if (phrases[i].id == id && (phrases[i].kind == CommonPhraseKind::image) == image)
            return i;
    }
    return -1;
}

} // namespace

CommonPhraseBook::CommonPhraseBook(std::shared_ptr<CommonPhraseStore> store, QString accountId, const Clock *clock)
    : store_(std::move(store)), accountId_(std::move(accountId)), clock_(clock ? clock : &systemClock())
{
}

QString CommonPhraseBook::newId(qint64 micros) const
{
    // The sequence number keeps ids apart when two are made in the same microsecond.
    return QLatin1Char('p') + QString::number(micros) + QLatin1Char('_') + QString::number(nextCommonPhraseSequence());
}

QCoro::Task<QList<CommonPhrase>> CommonPhraseBook::list() const
{
    std::shared_ptr<CommonPhraseStore> store = store_;
    const std::optional<QString> text = co_await store->readIndex(accountId_);
    co_return decodeCommonPhrases(text);
}

QCoro::Task<void> CommonPhraseBook::save(QList<CommonPhrase> phrases)
{
    // encodeCommonPhrases keeps the order it is given, so an appended phrase is put in its place
    // by time here, even if the clock has moved back.
    sortCommonPhrases(phrases);
    co_await store_->writeIndex(accountId_, encodeCommonPhrases(phrases));
}

QCoro::Task<void> CommonPhraseBook::change(std::function<QCoro::Task<void>()> step)
{
    // The store outlives the book while the chain runs: the step holds its own copy.
    std::shared_ptr<CommonPhraseStore> store = store_;
    co_await store->changesOf(accountId_).run(std::move(step));
}

QCoro::Task<CommonPhrase> CommonPhraseBook::addText(QString text)
{
    const QString clean = cleanCommonPhraseText(text);
    const qint64 micros = clock_->nowMicros();
    CommonPhrase phrase;
    phrase.id = newId(micros);
    phrase.kind = CommonPhraseKind::text;
    phrase.text = clean;
    // The id keeps the microseconds and the entry only milliseconds: 1700000000123456 is stored as
    // 1700000000123.
    phrase.created = micros / 1000;
    // The step captures a copy of the book that shares the store, not this, because the book may
    // be gone before the step has finished.
    CommonPhraseBook book = *this;
    co_await change([book, phrase]() mutable -> QCoro::Task<void> {
        // Read inside the step, so the list includes what earlier steps wrote; a list fetched
        // before change() could overwrite their work.
        QList<CommonPhrase> phrases = co_await book.list();
        phrases.append(phrase);
        co_await book.save(std::move(phrases));
    });
    co_return phrase;
}

QCoro::Task<CommonPhrase> CommonPhraseBook::addImage(QByteArray bytes, std::optional<QString> pickedName)
{
    if (bytes.isEmpty())
        throw CommonPhraseException(kCommonPhraseInvalidImage);
    const qint64 micros = clock_->nowMicros();
    CommonPhrase phrase;
    phrase.id = newId(micros);
    phrase.kind = CommonPhraseKind::image;
    phrase.imagePath = newCommonPhraseFileName(phrase.id, commonPhraseImageExt(pickedName));
    phrase.created = micros / 1000;
    CommonPhraseBook book = *this;
    co_await change([book, phrase, bytes]() mutable -> QCoro::Task<void> {
        // The picture first: an index entry never points at a file not yet written.
        co_await book.store_->writeImage(book.accountId_, *phrase.imagePath, bytes);
        QList<CommonPhrase> phrases = co_await book.list();
        phrases.append(phrase);
        co_await book.save(std::move(phrases));
    });
    co_return phrase;
}

QCoro::Task<std::optional<CommonPhrase>> CommonPhraseBook::updateText(QString id, QString text)
{
    const QString clean = cleanCommonPhraseText(text);
    // The step works on its own captures, so its answer comes back through this shared slot. It
    // stays empty when no phrase matches, and the index is then not written.
    auto result = std::make_shared<std::optional<CommonPhrase>>();
    CommonPhraseBook book = *this;
    co_await change([book, id, clean, result]() mutable -> QCoro::Task<void> {
        QList<CommonPhrase> phrases = co_await book.list();
        const qsizetype at = commonPhraseIndexOf(phrases, id, false);
        if (at < 0)
            co_return;
        // The id and creation time are unchanged, so an edited phrase keeps its place in the list.
        phrases[at] = phrases[at].copyWith(clean);
        *result = phrases[at];
        co_await book.save(std::move(phrases));
    });
    co_return std::optional<CommonPhrase>(*result);
}

QCoro::Task<std::optional<CommonPhrase>> CommonPhraseBook::updateImage(QString id, QByteArray bytes,
                                                                        std::optional<QString> pickedName)
{
    if (bytes.isEmpty())
        throw CommonPhraseException(kCommonPhraseInvalidImage);
    auto result = std::make_shared<std::optional<CommonPhrase>>();
    CommonPhraseBook book = *this;
    co_await change([book, id, bytes, pickedName, result]() mutable -> QCoro::Task<void> {
        QList<CommonPhrase> phrases = co_await book.list();
        const qsizetype at = commonPhraseIndexOf(phrases, id, true);
        if (at < 0)
            co_return;
        const std::optional<QString> old = phrases[at].imagePath;
        const QString name = newCommonPhraseFileName(id, commonPhraseImageExt(pickedName));
        // The order is new picture, index, old picture. If writing the new picture fails, the
        // index still names the old file, which is still there; deleting the old one first could
        // leave an entry without its picture.
        co_await book.store_->writeImage(book.accountId_, name, bytes);
        phrases[at] = phrases[at].copyWith(std::nullopt, name);
        *result = phrases[at];
        co_await book.save(std::move(phrases));
        if (old && *old != name) {
            try {
                co_await book.store_->deleteImage(book.accountId_, *old);
            } catch (...) {
                // A picture left behind costs only space.
            }
        }
    });
    co_return std::optional<CommonPhrase>(*result);
}

QCoro::Task<void> CommonPhraseBook::remove(QString id)
{
    CommonPhraseBook book = *this;
    co_await change([book, id]() mutable -> QCoro::Task<void> {
        const QList<CommonPhrase> phrases = co_await book.list();
        QList<CommonPhrase> kept;
        QList<CommonPhrase> removed;
        // Takes out each phrase with this id, whatever its kind, unlike the edits, which change
        // only the first match.
        for (const CommonPhrase &phrase : phrases)
            (phrase.id == id ? removed : kept).append(phrase);
        if (removed.isEmpty())
            co_return;
        // The index goes first: if this write throws, no picture has been deleted yet.
        co_await book.save(std::move(kept));
        for (const CommonPhrase &phrase : removed) {
            if (!phrase.imagePath)
                continue;
            try {
                co_await book.store_->deleteImage(book.accountId_, *phrase.imagePath);
            } catch (...) {
                // A picture left behind costs only space.
            }
        }
    });
}

QCoro::Task<std::optional<QByteArray>> CommonPhraseBook::imageBytes(CommonPhrase phrase) const
{
    // The phrase comes from the caller, so its file name is checked again before it reaches the
    // store. A text phrase or an unfit name yields nothing and does not throw.
    if (phrase.kind != CommonPhraseKind::image || !phrase.imagePath || !isCommonPhraseFileName(*phrase.imagePath))
        co_return std::nullopt;
    std::shared_ptr<CommonPhraseStore> store = store_;
    co_return co_await store->readImage(accountId_, *phrase.imagePath);
}

} // namespace orvane
