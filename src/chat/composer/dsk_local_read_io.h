#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

namespace orvane {

// Small synchronous reads of local files the user chose (drops, picks, clipboard lists).
// The first `maxBytes` bytes (the whole file without a limit); empty for a missing file.
QByteArray dskReadLocal(const QString &path, std::optional<qint64> maxBytes = std::nullopt);
// The file's length; 0 when it does not exist or is no file.
qint64 dskLocalLength(const QString &path);

} // namespace orvane
