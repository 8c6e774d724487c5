#pragma once

#include <QByteArray>
#include <QString>

namespace orvane {

// The program's own temporary folder inside the user's cache folder, readable by the user
// alone; never a guessable name in the shared temporary folder.
QString privateTempDir();

// Writes the bytes to a new file with an unpredictable name in the private temporary folder,
// flushed to disk, and returns its path. Fails with StateError when it cannot be written.
QString writePrivateTempFile(const QByteArray &bytes, const QString &suffix);

} // namespace orvane
