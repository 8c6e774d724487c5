#pragma once

#include "chat/composer/file_dialog_port.h"
#include "chat/composer/run_with_concurrency.h"
#include "media/files/picked_local_file.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <functional>
#include <memory>

namespace orvane {

// What the desktop draft reaches outside the page. Empty members take the page's own: the
// program's file dialogs, the media road's image and file sends, the sticker download. The
// desktop shell may hand its own file picker; tests hand in sends that only record.
struct ChatDraftPorts
{
    std::shared_ptr<FileDialogPort> dialogs;
    // The file tool's picker; empty: the dialogs on the desktop, else the media road's own pick.
    std::function<QCoro::Task<QList<PickedLocalFile>>()> pickFiles;
    // One draft image (compressed on the way) and one draft file.
    std::function<QCoro::Task<void>(QByteArray bytes, QString name)> sendImage;
    std::function<QCoro::Task<void>(PickedLocalFile file)> sendFile;
    // A sticker's picture.
    std::function<QCoro::Task<QByteArray>(QString url)> fetchSticker;
};

// The composer's text after an emoji went in at the selection, and where the caret stands.
struct ChatComposerEdit
{
    QString text;
    int caret = 0;

    bool operator==(const ChatComposerEdit &) const = default;
};

// Replaces [start, end) by the emoji; a negative bound puts it at the end of the text.
ChatComposerEdit insertEmojiAt(const QString &text, int start, int end, const QString &emoji);

// The files the user chose in an open dialog, each with its name, path and size; the bytes
// stay on disk.
QCoro::Task<QList<PickedLocalFile>> pickLocalFilesWith(std::shared_ptr<FileDialogPort> dialogs);

} // namespace orvane
