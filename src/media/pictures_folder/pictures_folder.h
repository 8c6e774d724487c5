#pragma once

#include "media/bounded_file_read.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

namespace orvane::media {

// The desktop's photo library and album: the user's Pictures folder; empty when the system
// names none.
QString picturesFolder();

// One image of the library: an opaque key (a digest, never the path itself) and the file.
struct PictureEntry
{
    QString id;
    QString path;
};

// The most images one listing looks at; a larger folder shows its newest files among these.
inline constexpr int kPicturesListLimit = 20000;

// The images in `folder` and its subfolders, newest first (ties by path). Images are found by
// their content, whatever their names say; links (files or folders) are neither listed nor
// followed. A missing folder lists nothing. Runs on a worker.
QList<PictureEntry> listPictures(const QString &folder);

// The library key of a path.
QString pictureId(const QString &path);

// The library may be read: the folder is readable, or not there yet (an empty library).
bool picturesReadable(const QString &folder);

// A thumbnail of the image at `path` fitting `edge` pixels square (JPEG, or PNG when the image
// has transparency); none when it cannot be decoded within the allocation limit. Runs on a
// worker.
std::optional<QByteArray> pictureThumbnail(const QString &path, int edge);

// The file at `path`, unless it became a link meanwhile, read with a ceiling of `maxBytes`
// (over it nothing is kept: `over` is set); none when unreadable. Runs on a worker.
std::optional<BoundedFileRead> pictureOriginal(const QString &path, qint64 maxBytes);

// Writes `bytes` as a new file named `name` in `folder` (made when missing) and gives the name
// it took. A taken name is never written over: the file goes under the first free
// "<stem>-<n>.<suffix>" from 2 on. The content appears whole or not at all. None when the name
// is not a plain file name, the folder cannot be made or written, or the bytes are empty.
std::optional<QString> saveIntoAlbum(const QString &folder, const QByteArray &bytes, const QString &name);

} // namespace orvane::media
