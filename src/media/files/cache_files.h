#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

namespace orvane::media {

// A peer's file name made safe as one base name inside our own folder: the last path
// segment, control characters and characters that no file system takes replaced, trailing
// dots and spaces dropped, "", "." and ".." refused ("file"), reserved device names
// prefixed with "_", at most 255 UTF-8 bytes with the extension kept when it fits.
QString safeCacheFileName(const QString &name);

// `folder` joined with `name`, but only when `name` is one segment (no separator, no NUL,
// not "." or ".."), the result stays inside the folder once symlinks are resolved and is not
// itself a symlink; none otherwise.
std::optional<QString> pathInsideFolder(const QString &folder, const QString &name);

// A whole-file write that never leaves a truncated file under the final name: a temporary
// file in the same folder, flushed, then renamed over the target. Cached files are
// readable and writable by the owner only and never executable. False on any failure.
bool writeCacheFileAtomically(const QString &path, const QByteArray &bytes);
// The same for a file streamed from another path in blocks; a failed copy leaves nothing.
bool copyCacheFileAtomically(const QString &path, const QString &sourcePath);

// Exists, is a regular file (not a symlink) and holds at least one byte.
bool cacheFilePresent(const QString &path);

} // namespace orvane::media
