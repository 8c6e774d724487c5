#pragma once

#include "media/picked_local_file.h"

#include <QByteArray>
#include <QCoro/QCoroTask>

namespace orvane {

// The size a picked file declares: its bytes when it carries them, else its size on disk (0
// when that is below 1).
qint64 pickedByteCount(const PickedLocalFile &file);

// The picked file's content: the bytes it carries, else the whole file at its path, read by a
// background worker ("readPickedBytes") so a large file never stalls the window. A file
// without bytes or path reads as empty. Fails with a Failure when the file cannot be read.
QCoro::Task<QByteArray> readPickedBytes(PickedLocalFile file);

// The whole file at `path`, read by a background worker ("readLocalFileBytes"); an empty path
// reads as empty without starting one. Fails with a Failure when the file cannot be read.
QCoro::Task<QByteArray> readLocalFileBytes(QString path);

} // namespace orvane
