/*
 * Builds the pieces of a one-file multipart upload and serves them as one readable stream. The
 * preamble, file bytes and epilogue stay separate buffers, and readData maps the device position
 * onto them. Each read also moves the progress mark, from which reportSlicesUpTo queues the
 * callbacks.
 */
#include "core/transport/multipart_body.h"

#include <QMetaObject>
#include <algorithm>
#include <cstring>

namespace orvane {

QString cleanUploadFileName(const QString &fileName)
{
    QString cleaned = fileName;
    for (QChar &c : cleaned) {
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n') || c == QLatin1Char('"'))
            c = QLatin1Char('_');
    }
    return cleaned;
}

QByteArray multipartBoundary(Instant now) { return QByteArrayLiteral("----AppBoundary") + QByteArray::number(now); }

QByteArray multipartPreamble(const QByteArray &boundary, const QString &fileName, const QString &contentType)
{
    const QString type = contentType.isEmpty() ? QStringLiteral("application/octet-stream") : contentType;
    return QByteArrayLiteral("--") + boundary + QByteArrayLiteral("\r\n")
        + QByteArrayLiteral("Content-Disposition: form-data; name=\"file\"; filename=\"")
        + cleanUploadFileName(fileName).toUtf8() + QByteArrayLiteral("\"\r\n") + QByteArrayLiteral("Content-Type: ")
        + type.toUtf8() + QByteArrayLiteral("\r\n\r\n");
}

QByteArray multipartEpilogue(const QByteArray &boundary)
{
    // The leading line break belongs to the delimiter, not to the file's bytes.
    return QByteArrayLiteral("\r\n--") + boundary + QByteArrayLiteral("--\r\n");
}

MultipartBodyDevice::MultipartBodyDevice(QByteArray preamble, QByteArray file, QByteArray epilogue,
                                         UploadProgress onProgress, QObject *parent)
    : QIODevice(parent), preamble_(std::move(preamble)), file_(std::move(file)), epilogue_(std::move(epilogue)),
      onProgress_(std::move(onProgress))
{
}

qint64 MultipartBodyDevice::size() const { return preamble_.size() + file_.size() + epilogue_.size(); }

qint64 MultipartBodyDevice::readData(char *data, qint64 maxSize)
{
    qint64 at = pos();
    qint64 copied = 0;
    qint64 pieceStart = 0;
    // One read may span pieces: with a 100-byte preamble, a read of 20 bytes at position 90 takes
    // 10 from the preamble, then 10 from the start of the file.
    for (const QByteArray *piece : {&preamble_, &file_, &epilogue_}) {
        const qint64 pieceEnd = pieceStart + piece->size();
        if (at < pieceEnd && copied < maxSize) {
            const qint64 n = std::min(pieceEnd - at, maxSize - copied);
            std::memcpy(data + copied, piece->constData() + (at - pieceStart), size_t(n));
            copied += n;
            at += n;
        }
        pieceStart = pieceEnd;
    }
    reportSlicesUpTo(std::clamp<qint64>(at - preamble_.size(), 0, file_.size()));
    return copied;
}

qint64 MultipartBodyDevice::writeData(const char *, qint64) { return -1; }

void MultipartBodyDevice::reportSlicesUpTo(qint64 fileBytesTaken)
{
    const qint64 total = file_.size();
    // One read can complete several slices, hence the loop. A file of 70000 bytes has slices
    // ending at 65536 and 70000, reported as about 0.936 and 1. The mark never moves back, so a
    // body read again from the start reports no slice twice.
    while (reportedUpTo_ < total) {
        const qint64 sliceEnd = std::min(reportedUpTo_ + kSliceBytes, total);
        if (sliceEnd > fileBytesTaken)
            return;
        reportedUpTo_ = sliceEnd;
        if (!onProgress_)
            continue;
        const double fraction = double(sliceEnd) / double(total);
        // Reported from the event loop, never from inside the HTTP client's read.
        QMetaObject::invokeMethod(
            this, [report = onProgress_, fraction] { report(fraction); }, Qt::QueuedConnection);
    }
}

} // namespace orvane
