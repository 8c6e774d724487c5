/*
 * Reads file paths, named formats and bitmaps from the system clipboard through one QMimeData
 * pointer. open() fetches that pointer, the readers answer empty without it, and close() drops it.
 * The object belongs to QClipboard and may go when the clipboard changes, so it is borrowed for
 * one short read and not deleted here.
 */
#include "chat/composer/clipboard_source.h"

#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QImageWriter>
#include <QMimeData>
#include <QUrl>

namespace orvane {

bool QtClipboardSource::open()
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    mime_ = clipboard ? clipboard->mimeData() : nullptr;
    return mime_ != nullptr;
}

void QtClipboardSource::close() { mime_ = nullptr; }

QStringList QtClipboardSource::fileList()
{
    QStringList paths;
    if (!mime_ || !mime_->hasUrls())
        return paths;
    for (const QUrl &url : mime_->urls()) {
        if (url.isLocalFile())
            paths.append(url.toLocalFile());
    }
    return paths;
}

QByteArray QtClipboardSource::namedBlock(const QString &format)
{
    if (!mime_)
        return {};
    // Windows formats registered by name reach Qt under this wrapped form.
    const QString windowsForm = QStringLiteral("application/x-qt-windows-mime;value=\"%1\"").arg(format);
    for (const QString &name : {format, windowsForm}) {
        if (mime_->hasFormat(name))
            return mime_->data(name);
    }
    return {};
}

QByteArray QtClipboardSource::bitmapBlock(Bitmap kind)
{
    // Qt hands over a decoded image, so a v5 request gets nothing and a plain one is re-encoded
    // below.
    if (!mime_ || kind != Bitmap::plain || !mime_->hasImage())
        return {};
    const QImage image = qvariant_cast<QImage>(mime_->imageData());
    if (image.isNull())
        return {};
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "bmp");
    if (!writer.write(image))
        return {};
    // A BMP file is its 14-byte file header followed by the bitmap.
    return buffer.data().mid(14);
}

} // namespace orvane
