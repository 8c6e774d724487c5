/*
 * Stores picture bytes as a new file in the user's Pictures folder. saveQrPng picks the folder and
 * hands over to saveQrPngInto, which tries the given name and then numbered variants until one can
 * be created. Failures come back as a result with an error text, not as exceptions of its own.
 */
#include "teams/qr_album.h"

#include "core/base/brand.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace orvane {
namespace {

// Enough for a folder full of saved cards; past it something is wrong with the folder.
constexpr int kQrAlbumMaxTries = 1000;

QrAlbumResult qrAlbumFailed()
{
    QrAlbumResult result;
    result.errorText = kQrAlbumSaveFailed;
    return result;
}

bool isPlainFileName(const QString &name)
{
    // Keeps the file inside the folder: separators of both kinds and the dot entries could lead
    // out of it, and a NUL could cut the path short in system calls.
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") &&
           !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) && !name.contains(QChar(0));
}

QString qrAlbumCandidate(const QString &name, int attempt)
{
    if (attempt == 0)
        return name;
    const QFileInfo info(name);
    const QString suffix = info.suffix();
    // The number goes before the last suffix: card.png has the stem card, so attempt 1 gives
    // card-2.png and attempt 2 gives card-3.png.
    const QString stem = suffix.isEmpty() ? name : name.left(name.size() - suffix.size() - 1);
    const QString numbered = stem + QLatin1Char('-') + QString::number(attempt + 1);
    return suffix.isEmpty() ? numbered : numbered + QLatin1Char('.') + suffix;
}

} // namespace

QString qrAlbumFileName(const QString &id, bool team)
{
    QString kept;
    for (const QChar c : id) {
        const ushort u = c.unicode();
        const bool asciiLetter = (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z');
        if (asciiLetter || (u >= '0' && u <= '9') || u == '_' || u == '-')
            kept.append(c);
    }
    if (kept.isEmpty())
        kept = QStringLiteral("unknown");
    // Only ASCII is left by now, so the cut cannot split a character.
    kept.truncate(32);
    return Brand::current().id + (team ? QStringLiteral("-team-") : QStringLiteral("-user-")) + kept +
           QStringLiteral(".png");
}

QString qrAlbumFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
}

QrAlbumResult saveQrPngInto(const QString &folder, const QByteArray &bytes, const QString &name)
{
    if (folder.isEmpty() || bytes.isEmpty() || !isPlainFileName(name) || !QDir().mkpath(folder))
        return qrAlbumFailed();
    const QDir dir(folder);
    for (int attempt = 0; attempt < kQrAlbumMaxTries; ++attempt) {
        const QString candidate = qrAlbumCandidate(name, attempt);
        QFile file(dir.filePath(candidate));
        // NewOnly creates the file exclusively: an existing file, or a link in its place, is
        // left alone and the next name is tried.
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            // exists() follows links and is false for a dangling one, which isSymLink() catches.
            // Another cause, such as a folder that can't be written, would likely fail for the
            // next names too, so the search ends.
            if (QFileInfo(file.fileName()).exists() || QFileInfo(file.fileName()).isSymLink())
                continue;
            return qrAlbumFailed();
        }
        // flush() is part of the test because buffered bytes may reach the system only then. A
        // partial file is removed below, so no broken picture stays behind.
        const bool written = file.write(bytes) == bytes.size() && file.flush();
        file.close();
        if (!written || file.error() != QFileDevice::NoError) {
            file.remove();
            return qrAlbumFailed();
        }
        QrAlbumResult result;
        result.saved = true;
        result.savedName = candidate;
        return result;
    }
    return qrAlbumFailed();
}

QCoro::Task<QrAlbumResult> saveQrPng(QByteArray bytes, QString name)
{
    co_return saveQrPngInto(qrAlbumFolder(), bytes, name);
}

} // namespace orvane
