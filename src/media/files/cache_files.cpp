/*
 * Turns foreign file names into usable cache names, keeps cache paths inside their folder, and
 * writes cache files so that only finished content gets the final name. safeCacheFileName cleans a
 * name, while pathInsideFolder only accepts or refuses one. Both writers work through a QSaveFile,
 * whose commit() renames the temporary file into place, and cacheFilePresent tells afterwards
 * whether a non-empty entry is there.
 */
#include "media/files/cache_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringList>

namespace orvane::media {
namespace {

constexpr qsizetype kCacheNameMaxBytes = 255;
constexpr qint64 kCacheCopyBlock = 65536;

bool cacheNameIsReserved(const QString &name)
{
    static const QStringList reserved = {"CON", "PRN", "AUX", "NUL", "COM1", "COM2", "COM3", "COM4", "COM5",
                                         "COM6", "COM7", "COM8", "COM9", "LPT1", "LPT2", "LPT3", "LPT4", "LPT5",
                                         "LPT6", "LPT7", "LPT8", "LPT9"};
    // Only the part before the first dot counts, so "nul.tar.gz" is reserved and "console.txt" is
    // not.
    const QString stem = name.section(QLatin1Char('.'), 0, 0).trimmed().toUpper();
    return reserved.contains(stem);
}

// The longest front of `text` whose UTF-8 form fits `maxBytes`, cut between code points, in
// one walk: a peer's name may be any length. A lone surrogate counts as the three bytes of the
// replacement character UTF-8 writes for it.
QString cacheCutUtf8(const QString &text, qsizetype maxBytes)
{
    qsizetype bytes = 0;
    qsizetype at = 0;
    while (at < text.size()) {
        const char16_t unit = text[at].unicode();
        qsizetype units = 1;
        // Three bytes covers the rest of the basic plane as well as a lone surrogate.
        qsizetype width = 3;
        if (unit < 0x80) {
            width = 1;
        } else if (unit < 0x800) {
            width = 2;
        } else if (QChar::isHighSurrogate(unit) && at + 1 < text.size() && text[at + 1].isLowSurrogate()) {
            width = 4;
            // A pair moves on by both units at once, so the cut cannot split it.
            units = 2;
        }
        if (bytes + width > maxBytes)
            break;
        bytes += width;
        at += units;
    }
    return text.left(at);
}

const QFileDevice::Permissions kCacheFilePermissions = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

} // namespace

QString safeCacheFileName(const QString &name)
{
    QString base = name;
    // With one kind of separator, "C:\a\b.txt" and "/a/b.txt" both give "b.txt".
    base.replace(QLatin1Char('\\'), QLatin1Char('/'));
    base = base.mid(base.lastIndexOf(QLatin1Char('/')) + 1);
    QString out;
    out.reserve(base.size());
    for (const QChar c : base) {
        const char16_t u = c.unicode();
        // Control characters vanish rather than become an underscore.
        if (u < 0x20 || u == 0x7F)
            continue;
        if (QStringLiteral("<>:\"|?*").contains(c))
            out.append(QLatin1Char('_'));
        else
            out.append(c);
    }
    out = out.trimmed();
    // Dots and spaces can alternate at the end: "a. ." has to shrink to "a".
    while (out.endsWith(QLatin1Char('.')) || out.endsWith(QLatin1Char(' ')))
        out.chop(1);
    if (out.isEmpty() || out == QLatin1String(".") || out == QLatin1String(".."))
        return QStringLiteral("file");
    // Comes before the length cut, because the prefix adds a byte.
    if (cacheNameIsReserved(out))
        out.prepend(QLatin1Char('_'));
    if (cacheCutUtf8(out, kCacheNameMaxBytes).size() < out.size()) {
        const qsizetype dot = out.lastIndexOf(QLatin1Char('.'));
        // An extension counts up to 17 units with its dot, and a leading dot starts none; anything
        // longer is cut like the rest.
        const QString ext = dot > 0 && out.size() - dot <= 17 ? out.mid(dot) : QString();
        // 300 letters plus ".pdf" become 251 letters plus ".pdf".
        out = cacheCutUtf8(out.left(out.size() - ext.size()), kCacheNameMaxBytes - ext.toUtf8().size()) + ext;
    }
    return out;
}

std::optional<QString> pathInsideFolder(const QString &folder, const QString &name)
{
    // A NUL would end the name early once it reaches the file system: another entry.
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..") || name.contains(QLatin1Char('/'))
        || name.contains(QLatin1Char('\\')) || name.contains(QChar(u'\0')))
        return std::nullopt;
    const QString path = QDir(folder).filePath(name);
    const QFileInfo info(path);
    if (info.isSymLink())
        return std::nullopt;
    // The folder may not exist yet; when it does, its real place must hold the entry.
    const QString realFolder = QFileInfo(folder).canonicalFilePath();
    // An empty canonical path means the folder does not exist, leaving the checks above to decide.
    if (!realFolder.isEmpty()) {
        const QString realParent = QFileInfo(info.absolutePath()).canonicalFilePath();
        if (realParent != realFolder)
            return std::nullopt;
    }
    return path;
}

bool writeCacheFileAtomically(const QString &path, const QByteArray &bytes)
{
    if (QFileInfo(path).isSymLink())
        QFile::remove(path); // replaced, never followed
    QSaveFile file(path);
    // Without a temporary file the open must fail; writing in place could leave a truncated
    // target.
    file.setDirectWriteFallback(false);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.setPermissions(kCacheFilePermissions);
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return false;
    }
    if (!file.commit())
        return false;
    // Set again under the final name; the outcome does not change the result.
    QFile::setPermissions(path, kCacheFilePermissions);
    return true;
}

bool copyCacheFileAtomically(const QString &path, const QString &sourcePath)
{
    // Opened before the target is touched, so an unreadable source leaves an existing link in
    // place.
    QFile source(sourcePath);
    if (!source.open(QIODevice::ReadOnly))
        return false;
    if (QFileInfo(path).isSymLink())
        QFile::remove(path);
    QSaveFile file(path);
    file.setDirectWriteFallback(false);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.setPermissions(kCacheFilePermissions);
    QByteArray block(kCacheCopyBlock, Qt::Uninitialized);
    for (;;) {
        const qint64 got = source.read(block.data(), kCacheCopyBlock);
        // A read error or a short write abandons the temporary file; a regular file already at the
        // target stays as it was.
        if (got < 0 || (got > 0 && file.write(block.constData(), got) != got)) {
            file.cancelWriting();
            return false;
        }
        if (got == 0)
            break;
    }
    if (!file.commit())
        return false;
    QFile::setPermissions(path, kCacheFilePermissions);
    return true;
}

bool cacheFilePresent(const QString &path)
{
    const QFileInfo info(path);
    // exists() and isFile() follow links, hence the separate symlink test.
    return info.exists() && info.isFile() && !info.isSymLink() && info.size() > 0;
}

} // namespace orvane::media
