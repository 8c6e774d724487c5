/*
 * Wraps the caller's grey pixels in a ZXing view, decodes them in one blocking call and passes
 * each valid text to the callback before the count is returned.
 */
#include "qr_decode_module.h"

#include <ZXing/ReadBarcode.h>
#include <ZXing/TextUtfEncoding.h>

#include <string>

extern "C" __attribute__((visibility("default"))) int orvaneReadQrCodes(const unsigned char *grey, int width,
                                                                        int height, int stride, int thorough,
                                                                        OrvaneQrFound found, void *context)
{
    // The view only points at `grey`, so the pixels have to stay readable until this function
    // returns.
    const ZXing::ImageView view(grey, width, height, ZXing::ImageFormat::Lum, stride);
    ZXing::DecodeHints hints;
    hints.setFormats(ZXing::BarcodeFormat::QRCode);
    // QR finder patterns are found at any angle: turning the picture would only repeat the work.
    hints.setTryRotate(false);
    hints.setTryHarder(thorough != 0);
    int count = 0;
    for (const ZXing::Result &result : ZXing::ReadBarcodes(view, hints)) {
        if (!result.isValid())
            continue;
        const std::string text = ZXing::TextUtfEncoding::ToUtf8(result.text());
        // `text` ends with this pass of the loop: a callback that keeps the bytes has to copy
        // them.
        found(context, text.data(), int(text.size()));
        ++count;
    }
    return count;
}
