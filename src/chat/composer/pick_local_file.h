#pragma once

#include "chat/composer/file_dialog_port.h"
#include "media/files/picked_local_file.h"
#include "media/pictures_folder/desktop_photo_channel.h"
#include "media/pictures_folder/photo_pickers.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <memory>
#include <optional>

namespace orvane {

// One file chosen in the given open dialog through the photo channel's pickers: the photo
// picker when the accept text asks for images, else the file picker, filtered to the accept
// text's types (fileDialogFilterForAccept). The path form, its bytes left on disk; none when
// the user cancelled or chose an empty file. Fails when no dialog can be shown.
QCoro::Task<std::optional<PickedLocalFile>> pickLocalFile(std::shared_ptr<FileDialogPort> dialogs,
                                                          std::optional<QString> accept);

} // namespace orvane
