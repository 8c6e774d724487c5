#include "media/qt_media_load.h"

#include "core/base/debug_log.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>

namespace orvane::media {
namespace {

QStringList moduleCandidates()
{
    const QString programDir = QCoreApplication::applicationDirPath();
    QStringList candidates{QDir(programDir).filePath(QStringLiteral("../lib/liborvane_qtmedia.so"))};
    // Only a program inside the build tree takes the build's own copy.
    const QString buildRoot = QDir(QStringLiteral(ORVANE_BUILD_ROOT)).canonicalPath();
    const QString canonicalDir = QDir(programDir).canonicalPath();
    if (!buildRoot.isEmpty() && (canonicalDir == buildRoot || canonicalDir.startsWith(buildRoot + QLatin1Char('/'))))
        candidates.append(QStringLiteral(ORVANE_QTMEDIA_BUILT));
    return candidates;
}

qtmedia::Module *loadModule()
{
    for (const QString &path : moduleCandidates()) {
        if (!QFileInfo::exists(path))
            continue;
        QLibrary library(path);
        library.setLoadHints(QLibrary::PreventUnloadHint);
        if (!library.load()) {
            debugLog(QStringLiteral("media: ") + library.errorString());
            continue;
        }
        using Entry = qtmedia::Module *(*)();
        if (const auto entry = reinterpret_cast<Entry>(library.resolve(qtmedia::kEntryName)))
            return entry();
    }
    debugLog(QStringLiteral("media: the Qt Multimedia library was not found"));
    return nullptr;
}

} // namespace

qtmedia::Module *qtMedia()
{
    static qtmedia::Module *const module = loadModule();
    return module;
}

} // namespace orvane::media
