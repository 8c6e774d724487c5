#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>

namespace orvane::test {

// Writes `size` bytes at `path`, making its folders; false when it could not.
inline bool storageWrite(const QString &path, qint64 size)
{
    if (!QDir().mkpath(QFileInfo(path).path()))
        return false;
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(QByteArray(size, 'x')) == size;
}

// Whether a file (not a link to one) is at `path`.
inline bool storageHasFile(const QString &path)
{
    const QFileInfo info(path);
    return info.exists() && !info.isSymLink();
}

} // namespace orvane::test
