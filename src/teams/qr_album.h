#pragma once

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QString>
#include <optional>

namespace orvane {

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

// The album on the desktop: the user's Pictures folder; empty when the system names none.
QString qrAlbumFolder();

// Writes the PNG as a new file in `folder` (made when missing). A name already taken there is
// never written over: the card goes under the first free "<stem>-<n>.png" instead. The result
// names the file written; a name that is not a plain file name, an unusable folder or a failed
// write give "保存失败，请重试". Never fails.
QrAlbumResult saveQrPngInto(const QString &folder, const QByteArray &bytes, const QString &name);

// saveQrPngInto the album folder.
QCoro::Task<QrAlbumResult> saveQrPng(QByteArray bytes, QString name);

} // namespace orvane
