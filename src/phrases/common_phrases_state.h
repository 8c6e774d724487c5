#pragma once

#include "phrases/common_phrase_book.h"
#include "phrases/common_phrase_picture_pick.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <optional>

namespace orvane {

// What the page asks of its view and host; each may end with no answer.
struct CommonPhrasesPorts
{
    // The "添加话术" sheet: the kind chosen, none when dismissed.
    std::function<QCoro::Task<std::optional<CommonPhraseKind>>()> chooseKind;
    // The text page (empty for a new phrase): the trimmed text, none when the user went back.
    std::function<QCoro::Task<std::optional<QString>>(std::optional<QString> initial)> editText;
    // The picture choice under the image limit: none when nothing usable was chosen.
    std::function<QCoro::Task<std::optional<PickedPhrasePicture>>()> pickPicture;
    // A snack bar on the page.
    std::function<void(QString)> snack;
};

// The common phrases page without its widgets: the list as last read, the loading and busy
// flags and the read failure. Changes run one at a time; each is followed by a reload.
class CommonPhrasesState final : public QObject
{
    Q_OBJECT
public:
    CommonPhrasesState(CommonPhraseBook book, CommonPhrasesPorts ports, QObject *parent = nullptr);

    const QList<CommonPhrase> &phrases() const { return phrases_; }
    bool loading() const { return loading_; }
    bool busy() const { return busy_; }
    const std::optional<QString> &error() const { return error_; }
    CommonPhraseBook &book() { return book_; }

    QCoro::Task<void> reload();
    // "＋ 添加": ignored while busy.
    QCoro::Task<void> add();
    // A tap on a row: ignored while busy.
    QCoro::Task<void> edit(CommonPhrase phrase);
    // The row's delete control: ignored while busy, no confirmation.
    QCoro::Task<void> remove(CommonPhrase phrase);

Q_SIGNALS:
    void changed();

private:
    // Runs one change: busy while it runs, a reload after success, a snack with the label
    // after a failure.
    QCoro::Task<void> guard(std::function<QCoro::Task<void>()> action, QString failureLabel);

    CommonPhraseBook book_;
    CommonPhrasesPorts ports_;
    QList<CommonPhrase> phrases_;
    bool loading_ = true;
    bool busy_ = false;
    std::optional<QString> error_;
};

} // namespace orvane
