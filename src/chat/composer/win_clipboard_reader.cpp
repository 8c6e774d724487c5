/*
 * Collects draft images from the clipboard by trying sources in a fixed order and stopping at the
 * first that yields something. The exported function opens and closes the clipboard and turns
 * exceptions into an empty list; the inner reader relies on the clipboard being open and may
 * throw.
 */
#include "chat/composer/win_clipboard_reader.h"

#include "chat/composer/clipboard_source.h"
#include "chat/composer/composer_image_bytes.h"
#include "chat/composer/win_composer_pick_io.h"

namespace orvane {

namespace {

bool clipboardBlockInRange(const QByteArray &block)
{
    return !block.isEmpty() && block.size() <= kComposerImageMaxBytes;
}

WinComposerImage pastedImage(const QByteArray &bytes, const QString &name)
{
    // The empty source path and size 0 mark `bytes` as the whole image; the real length goes only
    // into the id.
    return {winComposerImageId(bytes.size(), QString(), name), bytes, name, QString(), 0};
}

QList<WinComposerImage> readOpenClipboard(ClipboardSource &clipboard)
{
    QList<WinComposerImage> images;
    // The limit counts accepted images, not paths: one unreadable file followed by nine images
    // still yields nine.
    for (const QString &path : clipboard.fileList()) {
        if (images.size() >= kComposerPickMaxImages)
            break;
        if (std::optional<WinComposerImage> image = composerImageFromPath(path))
            images.append(std::move(*image));
    }
    if (!images.isEmpty())
        return images;

    for (const QString &format : {QStringLiteral("PNG"), QStringLiteral("image/png")}) {
        const QByteArray block = clipboard.namedBlock(format);
        if (clipboardBlockInRange(block) && composerBytesLookLikeImage(block))
            return {pastedImage(block, QStringLiteral("paste.png"))};
    }

    for (const ClipboardSource::Bitmap kind : {ClipboardSource::Bitmap::v5, ClipboardSource::Bitmap::plain}) {
        const QByteArray block = clipboard.bitmapBlock(kind);
        if (!clipboardBlockInRange(block))
            continue;
        // The raw block has no image signature to test, so it is converted before the image check.
        const std::optional<QByteArray> bmp = dibToBmp(block);
        if (bmp && composerBytesLookLikeImage(*bmp))
            return {pastedImage(*bmp, QStringLiteral("paste.bmp"))};
    }
    return {};
}

} // namespace

QList<WinComposerImage> readWinClipboardImages(ClipboardSource &clipboard)
{
    try {
        // Both early returns skip close(), which is only for a clipboard that did open.
        if (!clipboard.open())
            return {};
    } catch (...) {
        return {};
    }
    QList<WinComposerImage> images;
    try {
        images = readOpenClipboard(clipboard);
    } catch (...) {
        images.clear();
    }
    // Reached after success and after a caught exception alike, so an opened clipboard does not
    // stay locked for other programs.
    clipboard.close();
    return images;
}

} // namespace orvane
