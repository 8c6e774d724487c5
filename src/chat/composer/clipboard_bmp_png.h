#pragma once

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QString>
#include <optional>
#include <utility>

namespace orvane {

// Clipboard bitmaps up to 1 MiB stay BMP; larger ones are sent as PNG.
inline constexpr qint64 kClipboardBmpTranscodeAbove = 1'048'576;

bool clipboardBmpShouldTranscode(const QByteArray &bytes);
// The BMP decoded and encoded as PNG; empty when it cannot be decoded.
QByteArray bmpToPngBytes(const QByteArray &bytes);
// "x.bmp" becomes "x.png", a ".png" name stays, anything else is "paste.png".
QString clipboardPngName(const QString &name);

// A large clipboard BMP as PNG bytes and name, converted in a background worker; none for a
// small BMP, for anything else, or when the conversion fails (the BMP is then kept).
QCoro::Task<std::optional<std::pair<QByteArray, QString>>> transcodeClipboardBmp(QByteArray bytes, QString name);

} // namespace orvane
