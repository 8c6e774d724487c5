#pragma once

#include "phrases/common_phrase.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <functional>
#include <optional>

class QWidget;

namespace orvane {

class CommonPhraseBook;

// A phrase's picture: its bytes, or none (missing, unreadable).
using CommonPhrasePictureReader = std::function<QCoro::Task<std::optional<QByteArray>>(CommonPhrase)>;
// Sends a picture (bytes and a file name) into the conversation.
using CommonPhrasePictureSender = std::function<QCoro::Task<void>(QByteArray, QString)>;
// Sends a text into the conversation.
using CommonPhraseTextSender = std::function<QCoro::Task<void>(QString)>;
// Shows a user text (a snack bar of the calling page).
using CommonPhraseNotice = std::function<void(QString)>;

// Sends one phrase: a picture through the picture sender under its file name ("image.jpg"
// without one), a text trimmed through the text sender. Fails with CommonPhraseException
// when the picture is gone or the text is blank, and with whatever a sender fails with.
QCoro::Task<void> sendCommonPhrase(CommonPhrase phrase, CommonPhrasePictureReader reader,
                                   CommonPhrasePictureSender sendPicture, CommonPhraseTextSender sendText);

// Where a picker's phrases come from: the list, and each picture's bytes. The reader may be
// called after the list's caller is gone (the picker's thumbnails): it owns what it reads.
struct CommonPhraseSource
{
    std::function<QCoro::Task<QList<CommonPhrase>>()> list;
    CommonPhrasePictureReader reader;
};

// The source over one account's book.
CommonPhraseSource commonPhraseSourceOf(CommonPhraseBook book);

// Reads the list, lets the user choose in the picker over `context`'s window and sends the
// chosen phrase. Every failure ends in the notice; nothing happens once `context` is gone.
QCoro::Task<void> pickAndSendCommonPhrase(QWidget *context, CommonPhraseSource source, CommonPhraseNotice notice,
                                          CommonPhrasePictureSender sendPicture, CommonPhraseTextSender sendText);
QCoro::Task<void> pickAndSendCommonPhrase(QWidget *context, CommonPhraseBook book, CommonPhraseNotice notice,
                                          CommonPhrasePictureSender sendPicture, CommonPhraseTextSender sendText);

} // namespace orvane
