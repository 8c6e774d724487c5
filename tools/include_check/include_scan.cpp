/*
 * Walks the source tree and collects the quoted includes that lead from one top-level folder into
 * another. The real subfolders of root are listed first, and a target counts only if its resolved
 * path starts with one of them. Files are gathered and sorted before reading, then matched line by
 * line.
 */
#include "include_check/include_scan.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QTextStream>
#include <algorithm>

namespace orvane {

namespace {

bool isSourceLike(const QString &name)
{
    static const char *const kSuffixes[] = {".h", ".hh", ".hpp", ".c", ".cc", ".cpp", ".cxx", ".inc", ".ipp", ".in"};
    return std::any_of(std::begin(kSuffixes), std::end(kSuffixes),
                       [&](const char *suffix) { return name.endsWith(QLatin1String(suffix)); });
}

QString firstComponent(const QString &relativePath)
{
    // A path without a slash names something directly in root, which belongs to no folder; the
    // empty result makes callers skip it.
    const qsizetype slash = relativePath.indexOf(u'/');
    return slash < 0 ? QString() : relativePath.left(slash);
}

} // namespace

std::vector<FolderInclude> scanFolderIncludes(const QString &root)
{
    const QDir rootDir(QFileInfo(root).absoluteFilePath());
    const QSet<QString> folders = [&] {
        const QStringList names = rootDir.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        return QSet<QString>(names.begin(), names.end());
    }();
    static const QRegularExpression kInclude(QStringLiteral(R"re(^\s*#\s*include\s*"([^"]+)")re"));

    QStringList files;
    QDirIterator it(rootDir.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (isSourceLike(it.fileName()))
            files.append(rootDir.relativeFilePath(path));
    }
    files.sort(); // a stable report, whatever order the file system lists

    std::vector<FolderInclude> found;
    for (const QString &relative : files) {
        const QString from = firstComponent(relative);
        if (from.isEmpty())
            continue;
        QFile file(rootDir.filePath(relative));
        if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
            continue;
        QTextStream in(&file);
        const QString fileFolder = QFileInfo(relative).path();
        int number = 0;
        while (!in.atEnd()) {
            const QString line = in.readLine();
            ++number;
            const QRegularExpressionMatch match = kInclude.match(line);
            if (!match.hasMatch())
                continue;
            const QString target = match.captured(1);
            const bool local = !target.contains(u'/') || target.startsWith(QLatin1String("./"))
                               || target.startsWith(QLatin1String("../"));
            // From ui/main/a.cpp, "../../core/x.h" becomes ui/main/../../core/x.h and cleans to
            // core/x.h, so its folder is core. Without the cleaning it would look like an include
            // within ui.
            const QString resolved = QDir::cleanPath(local ? fileFolder + u'/' + target : target);
            const QString to = firstComponent(resolved);
            // A path that climbs out of root keeps a leading "..", which is not among the listed
            // folders, so it drops out here.
            if (to.isEmpty() || to == from || !folders.contains(to))
                continue;
            found.push_back({from, to, relative, number, line.trimmed()});
        }
    }
    return found;
}

} // namespace orvane
