/*
 * Finds QR texts in pictures from a file, from encoded bytes or from memory. The three coroutines
 * each start a worker, where the picture is bounded and read by readQrTexts, and hand its texts
 * back to the awaiting caller. File and byte input comes through the scaled decoder; readQrTexts
 * bounds its input again, which leaves an already small picture unchanged.
 */
#include "qr/qr_scan_reader.h"

#include "media/media_workers.h"
#include "media/pictures/scaled_image_decode.h"

#include <QCoro/QCoroFuture>
#include <QtConcurrent/QtConcurrentRun>
#include <ZXing/ReadBarcode.h>

namespace orvane {

QStringList readQrTexts(const QImage &image)
{
    if (image.isNull())
        return {};
    const QImage grey = boundScanImage(image).convertToFormat(QImage::Format_Grayscale8);
    // The view borrows the pixels of grey, which must outlive both reads. The row stride is passed
    // because QImage pads rows to four bytes: a 101 px wide grey row takes 104.
    const ZXing::ImageView view(grey.constBits(), grey.width(), grey.height(), ZXing::ImageFormat::Lum,
                                int(grey.bytesPerLine()));
    ZXing::DecodeHints hints;
    hints.setFormats(ZXing::BarcodeFormat::QRCode);
    // QR finder patterns are found at any angle: turning the picture would only repeat the work.
    hints.setTryRotate(false);
    // A quick look first: it finds a plainly visible code in half the time of a thorough one,
    // which only a picture without a quick find pays for.
    QStringList texts;
    for (const bool harder : {false, true}) {
        hints.setTryHarder(harder);
        for (const ZXing::Result &result : ZXing::ReadBarcodes(view, hints)) {
            if (result.isValid())
                texts << QString::fromStdWString(result.text());
        }
        if (!texts.isEmpty())
            break;
    }
    return texts;
}

QImage readScanImageFile(const QString &path)
{
    return media::decodeImageFileScaled(path, QSize(kScanImageMaxEdge, kScanImageMaxEdge), media::ScaledFit::Inside);
}

QImage boundScanImage(QImage image)
{
    if (image.width() <= kScanImageMaxEdge && image.height() <= kScanImageMaxEdge)
        return image;
    // The ratio is kept, so 8000 × 6000 becomes 4096 × 3072.
    return image.scaled(kScanImageMaxEdge, kScanImageMaxEdge, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

QCoro::Task<std::optional<QStringList>> scanQrFile(QString path)
{
    media::noteWorkerStarted(QStringLiteral("scanQrFile"));
    auto future = QtConcurrent::run([path]() -> std::optional<QStringList> {
        const QImage image = readScanImageFile(path);
        // No value means an unreadable picture; an empty list means a readable one without a QR
        // code.
        if (image.isNull())
            return std::nullopt;
        return readQrTexts(image);
    });
    std::optional<QStringList> texts = co_await future;
    co_return texts;
}

QCoro::Task<std::optional<QStringList>> scanQrBytes(QByteArray bytes)
{
    media::noteWorkerStarted(QStringLiteral("scanQrBytes"));
    auto future = QtConcurrent::run([bytes]() -> std::optional<QStringList> {
        const QImage image =
            media::decodeImageScaled(bytes, QSize(kScanImageMaxEdge, kScanImageMaxEdge), media::ScaledFit::Inside);
        if (image.isNull())
            return std::nullopt;
        return readQrTexts(image);
    });
    std::optional<QStringList> texts = co_await future;
    co_return texts;
}

QCoro::Task<QStringList> scanQrImage(QImage image)
{
    media::noteWorkerStarted(QStringLiteral("scanQrImage"));
    // A null picture yields an empty list here, so this result cannot tell it from a picture
    // without a code.
    auto future = QtConcurrent::run([image]() { return readQrTexts(image); });
    QStringList texts = co_await future;
    co_return texts;
}

} // namespace orvane
