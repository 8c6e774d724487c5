#include "qr/qr_scan_reader.h"

#include "media/media_workers.h"
#include "media/pictures/scaled_image_decode.h"
#include "media/program_module.h"
#include "qrdecode/qr_decode_module.h"

#include <QCoro/QCoroFuture>
#include <QtConcurrent/QtConcurrentRun>

namespace orvane {
namespace {

// The reader library, loaded with the first scan (any thread: the static is made once).
OrvaneReadQrCodes qrReader()
{
    static const auto reader = reinterpret_cast<OrvaneReadQrCodes>(media::programModuleEntry(
        QStringLiteral("liborvane_qrdecode.so"), QStringLiteral(ORVANE_QRDECODE_BUILT), qrdecode::kEntryName));
    return reader;
}

void appendQrText(void *context, const char *utf8, int size)
{
    static_cast<QStringList *>(context)->append(QString::fromUtf8(utf8, size));
}

} // namespace

QStringList readQrTexts(const QImage &image)
{
    const OrvaneReadQrCodes read = qrReader();
    if (image.isNull() || !read)
        return {};
    const QImage grey = boundScanImage(image).convertToFormat(QImage::Format_Grayscale8);
    // A quick look first: it finds a plainly visible code in half the time of a thorough one,
    // which only a picture without a quick find pays for.
    QStringList texts;
    for (const int thorough : {0, 1}) {
        read(grey.constBits(), grey.width(), grey.height(), int(grey.bytesPerLine()), thorough, appendQrText, &texts);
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
    return image.scaled(kScanImageMaxEdge, kScanImageMaxEdge, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

QCoro::Task<std::optional<QStringList>> scanQrFile(QString path)
{
    media::noteWorkerStarted(QStringLiteral("scanQrFile"));
    auto future = QtConcurrent::run([path]() -> std::optional<QStringList> {
        const QImage image = readScanImageFile(path);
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
    auto future = QtConcurrent::run([image]() { return readQrTexts(image); });
    QStringList texts = co_await future;
    co_return texts;
}

} // namespace orvane
