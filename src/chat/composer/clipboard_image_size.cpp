/*
 * Finds the pixel size of a desktop image and the text to show when such an image fails. A media
 * record takes its size from itself, then from the caller, then from the image header. The error
 * text is worked out separately, from a captured exception.
 */
#include "chat/composer/clipboard_image_size.h"

#include "core/transport/core_failures.h"
#include "core/transport/errors.h"
#include "media/pictures/image_codec.h"

#include <QRegularExpression>

namespace orvane {

std::optional<ImageSize> desktopImagePixelSize(const QByteArray &bytes)
{
    if (bytes.isEmpty())
        return std::nullopt;
    if (std::optional<ImageSize> size = imageDimensions(bytes))
        return size;
    return media::bmpPixelSize(bytes);
}

ChatMedia desktopImageReadyToSend(const QByteArray &bytes, std::optional<int> height, std::optional<int> width,
                                  ChatMedia media)
{
    // Both sides must be positive to count as known: 800 by 0 is looked up again, and both values
    // are then replaced together.
    if (media.width.value_or(0) > 0 && media.height.value_or(0) > 0)
        return media;
    std::optional<ImageSize> size;
    if (width.value_or(0) >= 1 && height.value_or(0) >= 1)
        size = ImageSize{*width, *height};
    else
        size = desktopImagePixelSize(bytes);
    if (!size)
        return media;
    media.width = size->width;
    media.height = size->height;
    return media;
}

QString desktopImageErrorText(const std::exception_ptr &error)
{
    const QString invalid = QStringLiteral("图片无效");
    QString text;
    if (!error)
        return QStringLiteral("这张图片无法读取");
    try {
        std::rethrow_exception(error);
    } catch (const StateError &state) {
        text = state.message().trimmed();
    } catch (const std::exception &other) {
        static const QRegularExpression badState(QStringLiteral("^Bad state:\\s*"));
        text = presentError(other).remove(badState).trimmed();
    } catch (...) {
        text.clear();
    }
    // An empty message or the bare invalid-image one tells the user little, so both give the
    // general text.
    return text.isEmpty() || text == invalid ? QStringLiteral("这张图片无法读取") : text;
}

} // namespace orvane
