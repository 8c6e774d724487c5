#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <optional>

namespace orvane {

// The one image test of the composer, the clipboard reader, the drop planner and the draft
// sender: PNG, JPEG, GIF, BMP or WEBP by their first bytes.
bool composerBytesLookLikeImage(QByteArrayView bytes);

// A clipboard device-independent bitmap (header and pixels) as a BMP file; none for a header
// it cannot use.
std::optional<QByteArray> dibToBmp(QByteArrayView dib);

// ".png", ".jpg", ".jpeg", ".gif", ".webp" or ".bmp", in any case.
bool isComposerImageExtension(const QString &extension);

// From the last "." of the lower-cased path to its end; empty without a ".".
QString composerPathExtension(const QString &path);

} // namespace orvane
