#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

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

} // namespace orvane
