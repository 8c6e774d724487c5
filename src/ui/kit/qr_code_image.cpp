/*
 * Turns text into a matrix of QR modules through libqrencode, then draws such a matrix into a
 * square image. The two steps share only the matrix: encodeQrText gets the library's functions
 * from qrEncode and copies the symbol out, while renderQrImage needs no library.
 */
#include "ui/kit/qr_code_image.h"

#include <QPainter>
#include <dlfcn.h>
#include <memory>
#include <qrencode.h>

namespace orvane {
namespace {

// libqrencode is loaded when the first code is drawn: most starts draw none, and a library
// mapped at start costs every start its loading and relocation.
struct QrEncodeApi
{
    decltype(&QRcode_encodeData) encodeData = nullptr;
    decltype(&QRcode_free) free = nullptr;
};

QrEncodeApi loadQrEncode()
{
    QrEncodeApi api;
    void *library = dlopen("libqrencode.so.4", RTLD_NOW | RTLD_LOCAL);
    if (!library)
        return api;
    api.encodeData = reinterpret_cast<decltype(&QRcode_encodeData)>(dlsym(library, "QRcode_encodeData"));
    api.free = reinterpret_cast<decltype(&QRcode_free)>(dlsym(library, "QRcode_free"));
    // Both functions or neither, so callers need to test encodeData alone and never hold a symbol
    // they cannot free.
    if (!api.encodeData || !api.free)
        api = {};
    return api;
}

const QrEncodeApi &qrEncode()
{
    // Initialised on the first call only, so a failed load is remembered as well and is not tried
    // again.
    static const QrEncodeApi api = loadQrEncode();
    return api;
}

} // namespace

std::optional<QrMatrix> encodeQrText(const QString &text)
{
    const QrEncodeApi &api = qrEncode();
    if (!api.encodeData)
        return std::nullopt;
    const QByteArray bytes = text.toUtf8();
    // The symbol is the library's allocation, so its own free function is the deleter and runs on
    // each way out.
    const std::unique_ptr<QRcode, void (*)(QRcode *)> code(
        api.encodeData(int(bytes.size()), reinterpret_cast<const unsigned char *>(bytes.constData()), 0, QR_ECLEVEL_L),
        api.free);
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
    // Rounding down keeps the modules whole: side 220 and width 29 give 7 pixels a module, 203 in
    // all, and an offset of 8.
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
