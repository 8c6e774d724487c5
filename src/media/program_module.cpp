/*
 * Looks up one entry point in a shared library that is loaded at run time. The candidates are
 * tried in order, the copy in ../lib before the build's own, and one that is missing, fails to
 * load or lacks the entry gives way to the next.
 */
#include "media/program_module.h"

#include "core/base/debug_log.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>
#include <QStringList>

namespace orvane::media {

void *programModuleEntry(const QString &fileName, const QString &builtPath, const char *entryName)
{
    const QString programDir = QCoreApplication::applicationDirPath();
    QStringList candidates{QDir(programDir).filePath(QStringLiteral("../lib/") + fileName)};
    // Only a program inside the build tree takes the build's own copy.
    const QString buildRoot = QDir(QStringLiteral(ORVANE_BUILD_ROOT)).canonicalPath();
    const QString canonicalDir = QDir(programDir).canonicalPath();
    // An empty root must be ruled out, or the prefix would be "/" and match every absolute path.
    // The added slash keeps "/x/build2" from passing as inside "/x/build".
    if (!buildRoot.isEmpty() && (canonicalDir == buildRoot || canonicalDir.startsWith(buildRoot + QLatin1Char('/'))))
        candidates.append(builtPath);
    for (const QString &path : candidates) {
        if (!QFileInfo::exists(path))
            continue;
        QLibrary library(path);
        // The entry handed out points into the library, so it must stay mapped after this object
        // is gone.
        library.setLoadHints(QLibrary::PreventUnloadHint);
        if (!library.load()) {
            debugLog(QStringLiteral("program module: ") + library.errorString());
            continue;
        }
        if (void *entry = reinterpret_cast<void *>(library.resolve(entryName)))
            return entry;
    }
    debugLog(QStringLiteral("program module: %1 was not found").arg(fileName));
    return nullptr;
}

} // namespace orvane::media
