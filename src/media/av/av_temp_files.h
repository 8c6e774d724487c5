#pragma once

#include <QFile>
#include <QString>
#include <memory>

namespace orvane::media {

// Creates and opens (read-write, owner only) a new file `prefix` + microseconds since the
// epoch + `suffix` in the private temporary folder. The name is taken exclusively: when it
// exists, the next microsecond is tried. Null when no file can be made. `suffix` must be a
// plain extension such as ".m4a".
std::unique_ptr<QFile> createPrivateAvFile(const QString &prefix, const QString &suffix);

// The extension a probe's temporary file takes from a media name: fileExtOf with fallback
// "mp4", and "mp4" for anything but letters and digits.
QString avProbeTempExt(const QString &name);

} // namespace orvane::media
