#include "ui/kit/qr_code_image.h"

#include <QPainter>
#include <memory>
#include <qrencode.h>

namespace orvane {

std::optional<QrMatrix> encodeQrText(const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    const std::unique_ptr<QRcode, void (*)(QRcode *)> code(
        QRcode_encodeData(int(bytes.size()), reinterpret_cast<const unsigned char *>(bytes.constData()), 0, QR_ECLEVEL_L),
        QRcode_free);
    if (!code || code->width <= 0)
        return std::nullopt;
    QrMatrix matrix;
    matrix.version = code->version;
    matrix.width = code->width;
    matrix.modules.resize(qsizetype(code->width) * code->width);
    for (qsizetype i = 0; i < matrix.modules.size(); ++i)
        matrix.modules[i] = char(code->data[i] & 1); // the low bit is the module's colour
    return matrix;
}

QImage renderQrImage(const QrMatrix &matrix, int side)
{
    if (matrix.width <= 0 || side < matrix.width)
        return {};
    const int module = side / matrix.width;
    const int offset = (side - module * matrix.width) / 2;
    QImage image(side, side, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    for (int y = 0; y < matrix.width; ++y) {
        for (int x = 0; x < matrix.width; ++x) {
            if (matrix.dark(x, y))
                painter.fillRect(offset + x * module, offset + y * module, module, module, Qt::black);
        }
    }
    return image;
}

} // namespace orvane
