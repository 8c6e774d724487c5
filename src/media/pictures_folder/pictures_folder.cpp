/*
 * Serves a folder on disk as a photo library and as an album to save into. Listing walks the
 * folder, keeps the files whose content is an image and gives each a key derived from its path;
 * thumbnails and originals are then read by that path. Both check for a link again, since the file
 * may have been replaced after the listing. Saving stands apart: it claims a free name first and
 * fills it afterwards. Nothing is kept between calls, so each one sees the disk as it is.
 */
#include "media/pictures_folder/pictures_folder.h"

#include "media/pictures/scaled_image_decode.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QSaveFile>
#include <QStandardPaths>
#include <algorithm>

namespace orvane::media {
namespace {

// Enough for a folder full of saved pictures; past it something is wrong with the folder.
constexpr int kAlbumMaxTries = 1000;

// Keeps the joined path inside the folder: "a/b.png" and ".." are refused, while "a..png" passes.
// A NUL is refused because system calls end a path there.
bool isPlainFileName(const QString &name)
{
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") &&
           !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) && !name.contains(QChar(0));
}

// Attempt 0 is the name itself and attempt 1 gets "-2", so "cat.png" becomes "cat-2.png". Only the
// last suffix is split off: "a.tar.gz" becomes "a.tar-2.gz".
QString albumCandidate(const QString &name, int attempt)
{
    if (attempt == 0)
        return name;
    const QFileInfo info(name);
    const QString suffix = info.suffix();
    const QString stem = suffix.isEmpty() ? name : name.left(name.size() - suffix.size() - 1);
    const QString numbered = stem + QLatin1Char('-') + QString::number(attempt + 1);
    return suffix.isEmpty() ? numbered : numbered + QLatin1Char('.') + suffix;
}

// Holds the modification time read during the walk, so the sort compares fixed values even when
// files change meanwhile.
struct Found
{
    QString path;
    qint64 modified = 0;
};

} // namespace

QString picturesFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
}

QString pictureId(const QString &path)
{
    // The first 32 of 64 hex digits, 128 bits, are kept. The key depends on the path text only: an
    // edited file keeps its key, a moved one gets another.
    return QString::fromLatin1(QCryptographicHash::hash(path.toUtf8(), QCryptographicHash::Sha256).toHex().left(32));
}

QList<PictureEntry> listPictures(const QString &folder)
{
    QList<PictureEntry> entries;
    // The iterator's filters apply to what lies below the folder, so a folder that is itself a
    // link is turned away here.
    if (folder.isEmpty() || QFileInfo(folder).isSymLink())
        return entries;
    std::vector<Found> found;
    // NoSymLinks keeps linked files out and, without FollowSymlinks, linked folders unwalked.
    QDirIterator walk(folder, QDir::Files | QDir::NoSymLinks, QDirIterator::Subdirectories);
    int looked = 0;
    while (walk.hasNext() && looked < kPicturesListLimit) {
        const QString path = walk.next();
        const QFileInfo info = walk.fileInfo();
        if (info.isSymLink() || !info.isFile())
            continue;
        // Counted before the content check, so files that are not images use up the limit too;
        // this bounds how many files are opened.
        ++looked;
        if (!fileHoldsImage(path))
            continue;
        found.push_back({path, info.lastModified().toMSecsSinceEpoch()});
    }
    std::sort(found.begin(), found.end(), [](const Found &a, const Found &b) {
        return a.modified != b.modified ? a.modified > b.modified : a.path < b.path;
    });
    entries.reserve(qsizetype(found.size()));
    for (const Found &one : found)
        entries.append({pictureId(one.path), one.path});
    return entries;
}

bool picturesReadable(const QString &folder)
{
    if (folder.isEmpty())
        return false;
    const QFileInfo info(folder);
    // A dangling link does not exist either, but it is no empty library; it goes on to the check
    // below and fails there.
    if (!info.exists() && !info.isSymLink())
        return true;
    // On a directory the execute permission is what lets the files in it be reached; read
    // permission alone gives only their names.
    return info.isDir() && info.isReadable() && info.isExecutable();
}

std::optional<QByteArray> pictureThumbnail(const QString &path, int edge)
{
    if (QFileInfo(path).isSymLink())
        return std::nullopt;
    // With an edge of 256, a 1024 by 512 photo comes out as 256 by 128; one of 100 by 80 keeps its
    // size.
    const QImage image = decodeImageFileScaled(path, QSize(edge, edge), ScaledFit::Inside);
    if (image.isNull())
        return std::nullopt;
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    // JPEG stores no alpha. The pixel format decides, not the pixels, so a fully opaque image in a
    // format with alpha still becomes a PNG.
    const bool written = image.hasAlphaChannel() ? image.save(&buffer, "PNG")
                                                 : image.convertToFormat(QImage::Format_RGB32).save(&buffer, "JPEG", 85);
    if (!written || out.isEmpty())
        return std::nullopt;
    return out;
}

std::optional<BoundedFileRead> pictureOriginal(const QString &path, qint64 maxBytes)
{
    if (QFileInfo(path).isSymLink())
        return std::nullopt;
    return readFileBoundedNow(path, maxBytes);
}

std::optional<QString> saveIntoAlbum(const QString &folder, const QByteArray &bytes, const QString &name)
{
    // The name is checked before mkpath, so a refused name leaves no new folder behind.
    if (folder.isEmpty() || bytes.isEmpty() || !isPlainFileName(name) || !QDir().mkpath(folder))
        return std::nullopt;
    const QDir dir(folder);
    for (int attempt = 0; attempt < kAlbumMaxTries; ++attempt) {
        const QString candidate = albumCandidate(name, attempt);
        const QString target = dir.filePath(candidate);
        // NewOnly claims the name exclusively: an existing file, or a link in its place, is
        // left alone and the next name is tried.
        QFile claim(target);
        if (!claim.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            // Tells a taken name from a folder that cannot be written, where trying further names
            // would not help. exists() follows links, so a dangling link needs its own test.
            const QFileInfo taken(target);
            if (taken.exists() || taken.isSymLink())
                continue;
            return std::nullopt;
        }
        // The claim stays behind as an empty file that holds the name until commit() renames the
        // finished file over it.
        claim.close();
        // The content goes in through a save file, so the claimed name never shows half a
        // picture.
        QSaveFile save(target);
        const bool written = save.open(QIODevice::WriteOnly) && save.write(bytes) == bytes.size() && save.commit();
        if (!written) {
            if (save.isOpen())
                save.cancelWriting();
            // Removes the empty claim made above, so a failed save does not leave the name taken.
            QFile::remove(target);
            return std::nullopt;
        }
        return candidate;
    }
    // Reached only when the plain name and "-2" through "-1000" are all taken.
    return std::nullopt;
}

} // namespace orvane::media
