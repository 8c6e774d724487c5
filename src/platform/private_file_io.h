#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

class QFile;

namespace orvane {

// File access inside a private folder that never follows a symbolic link: a link placed in
// the folder must not let a read or write reach a file elsewhere. Every call fails with
// SecureStorageFailure on real input/output trouble.

// Creates the folder (0700) when missing and makes it private; refuses a folder that is a
// link or not a folder at all.
void makePrivateFolder(const QString &path);

// The bytes of a regular file; none when the path holds nothing, a link, anything that is
// not a regular file (a pipe would block the read forever) or more than `maxSize` bytes.
std::optional<QByteArray> readPrivateFile(const QString &path, qint64 maxSize);

// Replaces whatever the name holds (a link itself, never its target) with a new 0600 file,
// atomically: readers see the old bytes or the new ones.
void replacePrivateFile(const QString &path, const QByteArray &bytes);

// Removes the name (a link itself, never its target); a missing name is not an error.
void removePrivateFile(const QString &path);

// The size of the regular file at `path`; none when the name holds nothing, a link or
// anything else.
std::optional<qint64> privateFileSize(const QString &path);

// A regular file opened for reading (unbuffered) without following a link; none when the name
// holds nothing, a link or anything that is not a regular file.
std::unique_ptr<QFile> openPrivateFileForRead(const QString &path);

// A file opened for writing (unbuffered) from `offset` on, never through a link. At offset 0
// whatever the name held (a link itself, never its target) is replaced by a new empty 0600
// file; above 0 the existing regular file is kept up to `offset`, cut there when longer, and
// made 0600.
std::unique_ptr<QFile> openPrivateFileForWrite(const QString &path, qint64 offset);

// Renames a file to a name in the same folder, replacing what that name held (a link itself,
// never its target).
void renamePrivateFile(const QString &from, const QString &to);

// Removes every entry of the folder but its sub-folders and the names kept: links themselves,
// never their targets. Errors are ignored; a folder that is a link is left alone.
void purgePrivateFolder(const QString &folder, const QStringList &keepNames);

} // namespace orvane
