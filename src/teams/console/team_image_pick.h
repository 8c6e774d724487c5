#pragma once

#include "media/files/picked_local_file.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

namespace orvane {

class FileDialogPort;

// Picks one local picture; `accept` lists the types ("image/png,.png,…"). None when the user
// chose nothing; fails when no picker can be shown.
using TeamImagePick = std::function<QCoro::Task<std::optional<PickedLocalFile>>(QString accept)>;

// The desktop's open dialog as the picker (pickLocalFile): one file of the accepted types.
TeamImagePick teamImagePickOver(std::shared_ptr<FileDialogPort> dialogs);

// The bytes of a picked file (readPickedBytes): those it carries, else read from its path off
// the UI thread; empty when it cannot be read.
QCoro::Task<QByteArray> readTeamPickedBytes(PickedLocalFile file);

} // namespace orvane
