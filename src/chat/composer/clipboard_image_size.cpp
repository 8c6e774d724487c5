#include "chat/composer/clipboard_image_size.h"

#include "core/core_failures.h"
#include "core/errors.h"

#include <QRegularExpression>
#include <QtEndian>
#include <cstdint>
#include <cstdlib>

namespace orvane {

std::optional<ImageSize> bmpPixelSize(const QByteArray &bytes)
{
    if (bytes.size() < 26 || !bytes.startsWith("BM"))
        return std::nullopt;
    const char *data = bytes.constData();
    const quint32 header = qFromLittleEndian<quint32>(data + 14);
    qint64 width = 0;
    qint64 height = 0;
    if (header == 12) {
        width = qFromLittleEndian<quint16>(data + 18);
        height = qFromLittleEndian<quint16>(data + 20);
    } else if (header >= 40) {
        width = qFromLittleEndian<qint32>(data + 18);
        height = std::llabs(qFromLittleEndian<qint32>(data + 22));
    } else {
        return std::nullopt;
    }
    if (width < 1 || height < 1 || width > INT32_MAX || height > INT32_MAX)
        return std::nullopt;
    return ImageSize{static_cast<int>(width), static_cast<int>(height)};
}

std::optional<ImageSize> desktopImagePixelSize(const QByteArray &bytes)
{
    if (bytes.isEmpty())
        return std::nullopt;
    if (std::optional<ImageSize> size = imageDimensions(bytes))
        return size;
    return bmpPixelSize(bytes);
}

ChatMedia desktopImageReadyToSend(const QByteArray &bytes, std::optional<int> height, std::optional<int> width,
                                  ChatMedia media)
{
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
    return text.isEmpty() || text == invalid ? QStringLiteral("这张图片无法读取") : text;
}

} // namespace orvane
