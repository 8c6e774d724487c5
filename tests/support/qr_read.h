#pragma once

#include <QImage>
#include <QString>
#include <optional>

namespace orvane::test {

// The text of the QR code in the picture, read with zxing-cpp; none when it finds no code.
std::optional<QString> readQrText(const QImage &image);

} // namespace orvane::test
