/*
 * Turns large bitmaps from the clipboard into PNG and renames them to match. No result means that
 * the bytes were not converted, be it for their size, their format or a failure.
 */
#include "chat/composer/clipboard_bmp_png.h"

#include "media/pictures/bounded_picture.h"

#include <QBuffer>
#include <QCoro/QCoroFuture>
#include <QImage>
#include <QtConcurrent/QtConcurrentRun>

namespace orvane {

bool clipboardBmpShouldTranscode(const QByteArray &bytes)
{
    return bytes.size() >= 2 && bytes.startsWith("BM") && bytes.size() > kClipboardBmpTranscodeAbove;
}

QByteArray bmpToPngBytes(const QByteArray &bytes)
{
    media::BoundedPicture picture = media::BoundedPicture::fromBytes(bytes);
    // The kind is read from the content, since the two leading letters alone do not prove a
    // bitmap.
    if (picture.kind() != media::PictureKind::bmp)
        return {};
    const QImage image = picture.read();
    if (image.isNull())
        return {};
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG"))
        return {};
    return png;
}

QString clipboardPngName(const QString &name)
{
    // "shot.BMP" has 8 characters; the first 4 stay and it becomes "shot.png". A name with neither
    // ending is replaced whole.
    if (name.endsWith(QLatin1String(".bmp"), Qt::CaseInsensitive))
        return name.left(name.size() - 4) + QStringLiteral(".png");
    if (name.endsWith(QLatin1String(".png"), Qt::CaseInsensitive))
        return name;
    return QStringLiteral("paste.png");
}

QCoro::Task<std::optional<std::pair<QByteArray, QString>>> transcodeClipboardBmp(QByteArray bytes, QString name)
{
    if (!clipboardBmpShouldTranscode(bytes))
        co_return std::nullopt;
    QByteArray png;
    try {
        // Decoding and encoding run on a pool thread, so the calling thread stays free meanwhile.
        png = co_await QtConcurrent::run(&bmpToPngBytes, bytes);
    } catch (...) {
        co_return std::nullopt;
    }
    if (png.isEmpty())
        co_return std::nullopt;
    co_return std::make_pair(png, clipboardPngName(name));
}

} // namespace orvane
