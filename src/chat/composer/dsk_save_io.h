#pragma once

#include "chat/composer/file_dialog_port.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

namespace orvane {

// The name offered in the save dialog for a file whose title came from outside (a peer's
// file name): its base name without control characters; "file" when nothing usable is left.
QString dskSaveSuggestion(const QString &name);

// The chosen save path; none when cancelled or without dialogs (`dialogs` null: not the
// desktop host).
QCoro::Task<std::optional<QString>> dskPickSavePath(std::shared_ptr<FileDialogPort> dialogs, QString suggestedName);

// The chat file's local copy: the cached copy, else the local path, else a download of the
// url; fails when there is none.
using ChatFileLocalCopy = std::function<QCoro::Task<QString>(QString localPath, QString url)>;

// Saves a chat file under a path the user chooses. Nothing happens without dialogs; failures
// (no local copy, a failed copy) reach the caller.
QCoro::Task<void> dskSaveChatFileAs(std::shared_ptr<FileDialogPort> dialogs, ChatFileLocalCopy localCopy,
                                    QString localPath, QString name, QString url);

} // namespace orvane
