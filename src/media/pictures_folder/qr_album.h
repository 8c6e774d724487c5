#pragma once

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QString>
#include <optional>

namespace orvane {

namespace media {
class HostChannel;
}

// How saving a QR card to the album went.
struct QrAlbumResult
{
    bool saved = false;
    bool denied = false; // the album refused access (never on the desktop: it has no album permission)
    std::optional<QString> savedName;
    std::optional<QString> errorText;

    bool operator==(const QrAlbumResult &) const = default;
};

inline const QString kQrAlbumSaveFailed = QStringLiteral("保存失败，请重试");

// The album file name of a QR card: the brand id, "-team-" or "-user-", the id kept to
// letters, digits, "_" and "-" and cut to 32 ("unknown" when nothing is left), ".png".
QString qrAlbumFileName(const QString &id, bool team);

// What to tell the user when the album permission is refused (names the brand).
QString qrAlbumDeniedHint();

// Saves the PNG into the photo album through the channel's "saveImageToAlbum": the name the
// album gave (the requested one when it names none), the refusal, or the error text to show.
// Never fails.
QCoro::Task<QrAlbumResult> saveQrPng(media::HostChannel &photo, QByteArray bytes, QString name);

// saveQrPng on the desktop's photo channel (the Pictures folder).
QCoro::Task<QrAlbumResult> saveQrPng(QByteArray bytes, QString name);

} // namespace orvane
