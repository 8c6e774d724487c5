/*
 * Loads image files from disk into draft images, either for one given path or for the paths chosen
 * in a dialog. Both routes use the same per-file test of extension, then length, then content, and
 * a file that fails it is skipped rather than reported.
 */
#include "chat/composer/win_composer_pick_io.h"

#include "chat/composer/composer_image_bytes.h"
#include "chat/composer/dsk_local_read_io.h"
#include "core/transport/errors.h"

namespace orvane {

std::optional<WinComposerImage> composerImageFromPath(const QString &path)
{
    const QString extension = composerPathExtension(path);
    if (!isComposerImageExtension(extension))
        return std::nullopt;
    // The length is checked before the read, so an oversized file is not loaded into memory; below
    // 1 covers empty files.
    const qint64 size = dskLocalLength(path);
    if (size < 1 || size > kComposerImageMaxBytes)
        return std::nullopt;
    const QByteArray bytes = dskReadLocal(path);
    if (!composerBytesLookLikeImage(bytes))
        return std::nullopt;
    QString normal = path;
    // Both separators become one, so "C:/a\b.png" gives the name "b.png".
    normal.replace(QLatin1Char('/'), QLatin1Char('\\'));
    QString name = normal.mid(normal.lastIndexOf(QLatin1Char('\\')) + 1);
    if (name.isEmpty())
        name = QStringLiteral("image") + extension;
    return WinComposerImage{winComposerImageId(bytes.size(), path, name), bytes, name, path, size};
}

QCoro::Task<QList<WinComposerImage>> pickWinComposerImages(std::shared_ptr<FileDialogPort> dialogs)
{
    if (!dialogs)
        co_return QList<WinComposerImage>{};
    QStringList paths;
    try {
        paths = co_await dialogs->open(
            {QStringLiteral("选择图片"), QStringLiteral("图片 (*.png *.jpg *.jpeg *.gif *.webp *.bmp)"), true});
    } catch (...) {
        throw StateError(QStringLiteral("无法选择图片"));
    }
    QList<WinComposerImage> images;
    for (const QString &path : paths) {
        if (images.size() >= kComposerPickMaxImages)
            break;
        if (std::optional<WinComposerImage> image = composerImageFromPath(path))
            images.append(std::move(*image));
    }
    // No paths means a cancelled dialog and returns empty. Three paths with one image return that
    // image without an error; only none at all fails.
    if (!paths.isEmpty() && images.isEmpty())
        throw StateError(QStringLiteral("无法读取图片"));
    co_return images;
}

} // namespace orvane
