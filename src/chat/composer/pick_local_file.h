#pragma once

#include "chat/composer/file_dialog_port.h"
#include "media/picked_local_file.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <memory>
#include <optional>

namespace orvane {

// The open dialog's name filter for an accept text (MIME types and extensions separated by
// commas, "image/png,.pdf"): every extension named, and those of every MIME type named, under
// "图片" when the text asks for images, else "文件". Empty when nothing usable is named.
QString fileDialogFilterForAccept(const std::optional<QString> &accept);

// One file chosen in the open dialog, limited to the accept text's types, with its name, path
// and size (its bytes stay on disk); none when the user cancelled or chose no regular file.
QCoro::Task<std::optional<PickedLocalFile>> pickLocalFile(std::shared_ptr<FileDialogPort> dialogs,
                                                          std::optional<QString> accept);

} // namespace orvane
