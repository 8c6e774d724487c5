/*
 * Decodes a QR code by handing zxing-cpp an 8-bit grey copy of the picture.
 */
#include "qr_read.h"

#include <ZXing/ReadBarcode.h>

namespace orvane::test {

std::optional<QString> readQrText(const QImage &image)
{
    if (image.isNull())
        return std::nullopt;
    const QImage grey = image.convertToFormat(QImage::Format_Grayscale8);
    // The view only points at grey's pixels, so grey must outlive the read. QImage pads rows to 4
    // bytes (33 pixels take 36), hence the explicit stride.
    const ZXing::ImageView view(grey.constBits(), grey.width(), grey.height(), ZXing::ImageFormat::Lum,
                                int(grey.bytesPerLine()));
    ZXing::DecodeHints hints;
    hints.setFormats(ZXing::BarcodeFormat::QRCode);
    const ZXing::Result result = ZXing::ReadBarcode(view, hints);
    if (!result.isValid())
        return std::nullopt;
    return QString::fromStdWString(result.text());
}

} // namespace orvane::test
