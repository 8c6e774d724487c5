/*
 * Decides whether a local path lies inside one of a fixed set of root folders. The constructor
 * brings the roots to the same resolved form that contains() later gives the path, so the two can
 * be compared as plain text.
 */
#include "im/read/nim_message_mapping_folders.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace orvane {
namespace {

// The cleaned absolute form, following links when the file is there, so that neither ".."
// nor a link can lead a path out of a root.
QString mediaFolderResolved(const QString &path)
{
    const QFileInfo info(QDir::fromNativeSeparators(path));
    if (info.exists()) {
        const QString canonical = info.canonicalFilePath();
        if (!canonical.isEmpty())
            return canonical;
    }
    // A file that is not there has no canonical form, so only its text is cleaned: "/a/b/../c"
    // becomes "/a/c".
    return QDir::cleanPath(info.absoluteFilePath());
}

Qt::CaseSensitivity mediaFolderCase()
{
#ifdef Q_OS_WIN
    return Qt::CaseInsensitive;
#else
    return Qt::CaseSensitive;
#endif
}

} // namespace

LocalMediaFolders::LocalMediaFolders(QStringList roots)
{
    for (const QString &root : roots) {
        // A blank root would otherwise resolve to the working directory and let its files in.
        if (root.trimmed().isEmpty() || QDir::isRelativePath(QDir::fromNativeSeparators(root)))
            continue;
        roots_.append(mediaFolderResolved(root));
    }
}

LocalMediaFolders LocalMediaFolders::program()
{
    return LocalMediaFolders({QStandardPaths::writableLocation(QStandardPaths::CacheLocation),
                              QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)});
}

bool LocalMediaFolders::contains(const QString &path) const
{
    const QString native = QDir::fromNativeSeparators(path.trimmed());
    if (native.isEmpty() || QDir::isRelativePath(native))
        return false;
    const QString resolved = mediaFolderResolved(native);
    for (const QString &root : roots_) {
        // The closing slash keeps siblings out: root "/data/app" must not match
        // "/data/apples/x.png". The size check below also refuses the root itself.
        const QString prefix = root.endsWith(QLatin1Char('/')) ? root : root + QLatin1Char('/');
        if (resolved.startsWith(prefix, mediaFolderCase()) && resolved.size() > prefix.size())
            return true;
    }
    return false;
}

} // namespace orvane
