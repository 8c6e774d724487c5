/*
 * Reads the start or the whole of a regular file and reports its length; a path that names no file
 * gives empty bytes or 0.
 */
#include "chat/composer/dsk_local_read_io.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>

namespace orvane {

QByteArray dskReadLocal(const QString &path, std::optional<qint64> maxBytes)
{
    QFile file(path);
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly))
        return {};
    // A negative limit is clamped to 0 and reads nothing.
    return maxBytes ? file.read(std::max<qint64>(0, *maxBytes)) : file.readAll();
}

qint64 dskLocalLength(const QString &path)
{
    const QFileInfo info(path);
    return info.isFile() ? info.size() : 0;
}

} // namespace orvane
