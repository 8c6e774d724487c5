#pragma once

#include "core/base/time_source.h"

#include <QByteArray>
#include <QIODevice>
#include <QString>
#include <functional>

namespace orvane {

// Receives the share of the file handed to the request so far, 0 to 1.
using UploadProgress = std::function<void(double)>;

// The file name as it goes into the part header: carriage returns, line feeds and double
// quotes would break the header, so each becomes "_".
QString cleanUploadFileName(const QString &fileName);
// "----AppBoundary" followed by the instant in decimal.
QByteArray multipartBoundary(Instant now);
QByteArray multipartPreamble(const QByteArray &boundary, const QString &fileName, const QString &contentType);
QByteArray multipartEpilogue(const QByteArray &boundary);

// The body of a one-file multipart upload, read by the HTTP client straight from the file
// bytes (the file is not copied into a second buffer). Every 64 KiB slice of the file is
// reported once, when the client has taken all of it; an empty file reports nothing.
// Random access, so that the client can start the body over when it has to.
class MultipartBodyDevice : public QIODevice
{
public:
    static constexpr qint64 kSliceBytes = 65536;

    MultipartBodyDevice(QByteArray preamble, QByteArray file, QByteArray epilogue, UploadProgress onProgress,
                        QObject *parent = nullptr);

    bool isSequential() const override { return false; }
    qint64 size() const override;

protected:
    qint64 readData(char *data, qint64 maxSize) override;
    qint64 writeData(const char *data, qint64 maxSize) override;

private:
    void reportSlicesUpTo(qint64 fileBytesTaken);

    QByteArray preamble_;
    QByteArray file_;
    QByteArray epilogue_;
    UploadProgress onProgress_;
    qint64 reportedUpTo_ = 0;
};

} // namespace orvane
