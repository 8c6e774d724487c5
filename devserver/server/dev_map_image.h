#pragma once

#include <QByteArray>
#include <QString>

namespace orvane {

// A stand-in map picture for the development server: a light grid, the caption (coordinates
// or a tile number) and a pin in the middle, as PNG bytes. Drawn without fonts, so it needs
// no GUI application; the caption shows digits, ".", ",", "-", "/" and spaces only.
QByteArray devMapImagePng(int width, int height, const QString &caption);

} // namespace orvane
