#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

class QIODevice;

namespace orvane {

// SHA-256 in lower-case hexadecimal (libsodium's implementation).
QString sha256Hex(const QByteArray &bytes);
// The same over everything a device yields from its position to its end; none when a read fails.
std::optional<QString> sha256HexOf(QIODevice &device);

} // namespace orvane
