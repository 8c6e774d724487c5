#pragma once

#include <QCoro/QCoroTask>
#include <QImage>
#include <QString>
#include <QStringList>
#include <optional>

namespace orvane {

// Pictures are read for scanning at most this long on their long edge: a QR code a person can
// point a phone at stays readable, and a 20000 px picture never gets inflated.
inline constexpr int kScanImageMaxEdge = 4096;

// The texts of the QR codes found in the picture, in the reader's order (only QR codes are
// looked for); empty when there is none. Any thread.
QStringList readQrTexts(const QImage &image);

// The picture in the file, read within Qt's allocation limit and scaled down to
// kScanImageMaxEdge; null when it is not a picture Qt reads or declares too many pixels.
// Any thread.
QImage readScanImageFile(const QString &path);

// A picture already in memory (clipboard, camera) brought down to kScanImageMaxEdge.
QImage boundScanImage(QImage image);

// The codes of the picture in the file, read by a background worker ("scanQrFile"); none when
// the file holds no readable picture.
QCoro::Task<std::optional<QStringList>> scanQrFile(QString path);

// The codes of a picture in memory, read by a background worker ("scanQrImage"), where it is
// also brought down to kScanImageMaxEdge.
QCoro::Task<QStringList> scanQrImage(QImage image);

// The codes of an encoded picture (a pasted one), decoded by the bounded decoder at
// kScanImageMaxEdge in a background worker ("scanQrBytes"); none when it holds no picture the
// decoder allows.
QCoro::Task<std::optional<QStringList>> scanQrBytes(QByteArray bytes);

} // namespace orvane
