/*
 * Writes bytes to a new file in an owner-only folder under the user's cache and leaves it there
 * for the caller, who has to delete it. The folder is created when needed, and its permissions are
 * set again on every call, so a folder that already exists is narrowed too.
 */
#include "core/base/private_temp.h"

#include "core/transport/errors.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryFile>

namespace orvane {

QString privateTempDir()
{
    const QString path = QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + QStringLiteral("/tmp");
    QDir().mkpath(path);
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

QString writePrivateTempFile(const QByteArray &bytes, const QString &suffix)
{
    // Only a plain extension may shape the name.
    static const QRegularExpression plainSuffix(QStringLiteral("^\\.[A-Za-z0-9]{1,16}$"));
    // ".png" is kept; a suffix such as "/../x" is dropped without an error, so it cannot lead the
    // path out of the folder.
    const QString ext = plainSuffix.match(suffix).hasMatch() ? suffix : QString();
    QTemporaryFile file(privateTempDir() + QStringLiteral("/scan-XXXXXXXXXXXX") + ext);
    // Otherwise the file would vanish when this object is destroyed, before the caller could open
    // the returned path.
    file.setAutoRemove(false);
    if (!file.open() || file.write(bytes) != bytes.size() || !file.flush())
        throw StateError(QStringLiteral("临时文件写入失败"));
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    return file.fileName();
}

} // namespace orvane
