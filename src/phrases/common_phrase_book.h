#pragma once

#include "phrases/common_phrase.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

namespace orvane {

class Clock;
class CommonPhraseStore;

// One account's common phrases. It holds nothing between calls: every operation reads the
// index anew, and every change writes it back. Changes of one account run one after another
// through the store's chain for it, so two started together both land.
class CommonPhraseBook
{
public:
    // `clock`: the system clock when none.
    CommonPhraseBook(std::shared_ptr<CommonPhraseStore> store, QString accountId, const Clock *clock = nullptr);

    const QString &accountId() const { return accountId_; }

    QCoro::Task<QList<CommonPhrase>> list() const;
    QCoro::Task<CommonPhrase> addText(QString text);
    QCoro::Task<CommonPhrase> addImage(QByteArray bytes, std::optional<QString> pickedName);
    // None when no text phrase has the id; then nothing is written.
    QCoro::Task<std::optional<CommonPhrase>> updateText(QString id, QString text);
    // None when no picture phrase has the id; then nothing is written.
    QCoro::Task<std::optional<CommonPhrase>> updateImage(QString id, QByteArray bytes, std::optional<QString> pickedName);
    QCoro::Task<void> remove(QString id);
    // The picture of a picture phrase; none when it is missing or the phrase has none.
    QCoro::Task<std::optional<QByteArray>> imageBytes(CommonPhrase phrase) const;

private:
    // Runs one change after every change of this account started before it.
    QCoro::Task<void> change(std::function<QCoro::Task<void>()> step);
    QCoro::Task<void> save(QList<CommonPhrase> phrases);
    QString newId(qint64 micros) const;

    std::shared_ptr<CommonPhraseStore> store_;
    QString accountId_;
    const Clock *clock_;
};

} // namespace orvane
