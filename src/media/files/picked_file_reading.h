#pragma once

#include "media/files/picked_local_file.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QString>

namespace orvane {

// The size a picked file declares: its bytes when it carries them, else its size on disk (0
// when that is below 1).
qint64 pickedByteCount(const PickedLocalFile &file);

// The picked file's content, held to the read ceiling of its `kind` ("image", "file", "audio",
// "video"; media::mediaReadCeiling): the bytes it carries, else the file at its path, read by
// a background worker ("readFileBounded") that never holds more than the ceiling, so a large
// file neither stalls the window nor takes its memory. A file without bytes or path reads as
// empty. Fails with a StateError carrying the kind's limit text when the file is larger, and
// with a Failure when it cannot be read.
QCoro::Task<QByteArray> readPickedBytes(PickedLocalFile file, QString kind);

// The whole file at `path`, read by a background worker ("readLocalFileBytes"); an empty path
// reads as empty without starting one. Fails with a Failure when the file cannot be read.
// For the program's own files only (its recordings and outputs), never a user's pick.
QCoro::Task<QByteArray> readLocalFileBytes(QString path);

} // namespace orvane
