#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QImage>

namespace orvane::test {

// The image as a file of that format would hold it ("PNG", "JPEG"), for servers and pickers
// that take bytes.
inline QByteArray encodedImage(const QImage &image, const char *format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

} // namespace orvane::test
