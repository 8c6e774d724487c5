/*
 * Keeps finished pictures as raw pixel files, one per key, and hands one back only when it fits
 * the request exactly. Loading and saving both start at pathOf, where an empty path stands for a
 * refused key or folder, and they share one layout: a 16-byte header, then the pixel rows from top
 * to bottom without padding. Loading checks the size and the header before it copies any pixels
 * and answers a mismatch with nullopt, so the caller can treat it like a picture that was never
 * saved.
 */
#include "ui/kit/brand_mark_store.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <QtEndian>
#include <cstring>

namespace orvane {

namespace {

constexpr char kMagic[8] = {'O', 'R', 'V', 'M', 'A', 'R', 'K', '1'};
constexpr qsizetype kHeaderSize = 16; // magic, then width and height as 32-bit little-endian
constexpr int kLargestSide = 4096;

// The key becomes part of a file name, so separators, dots and letters outside ASCII are refused:
// "a/b" would name a file in another folder.
bool keyIsPlain(const QString &key)
{
    if (key.isEmpty() || key.size() > 128)
        return false;
    for (const QChar c : key) {
        const bool plain = (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'-';
        if (!plain)
            return false;
    }
    return true;
}

} // namespace

BrandMarkStore::BrandMarkStore(QString folder) : folder_(std::move(folder)) {}

QString BrandMarkStore::defaultFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + QStringLiteral("/brand-mark");
}

QString BrandMarkStore::pathOf(const QString &key) const
{
    if (folder_.isEmpty() || !keyIsPlain(key))
        return QString();
    return QDir(folder_).filePath(QStringLiteral("mark-v%1-%2.argb").arg(kVersion).arg(key));
}

std::optional<QImage> BrandMarkStore::load(const QString &key, QSize pixels) const
{
    const QString path = pathOf(key);
    if (path.isEmpty() || pixels.isEmpty() || pixels.width() > kLargestSide || pixels.height() > kLargestSide)
        return std::nullopt;
    // Only a plain file of our own folder: a link there is not followed.
    const QFileInfo info(path);
    if (info.isSymLink() || !info.isFile())
        return std::nullopt;
    const qsizetype rowBytes = qsizetype(pixels.width()) * 4;
    // A 120 by 120 picture has rows of 480 bytes, so its file must be 16 + 57600 = 57616 bytes
    // long.
    const qsizetype expected = kHeaderSize + rowBytes * pixels.height();
    if (info.size() != expected)
        return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // Asks for one byte too many, so a file that grew after the size check reads as too long and
    // is refused.
    const QByteArray bytes = file.read(expected + 1);
    if (bytes.size() != expected || std::memcmp(bytes.constData(), kMagic, sizeof kMagic) != 0)
        return std::nullopt;
    const auto *header = reinterpret_cast<const uchar *>(bytes.constData());
    if (qFromLittleEndian<quint32>(header + 8) != quint32(pixels.width())
        || qFromLittleEndian<quint32>(header + 12) != quint32(pixels.height()))
        return std::nullopt;
    // The pixel ratio is not in the file, so the picture comes back with a ratio of 1.
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < pixels.height(); ++y)
        std::memcpy(image.scanLine(y), bytes.constData() + kHeaderSize + rowBytes * y, std::size_t(rowBytes));
    return image;
}

bool BrandMarkStore::save(const QString &key, const QImage &image) const
{
    const QString path = pathOf(key);
    if (path.isEmpty() || image.isNull() || image.width() > kLargestSide || image.height() > kLargestSide)
        return false;
    if (!QDir().mkpath(folder_))
        return false;
    // Fixes the pixel size at the 4 bytes that rowBytes counts on, in the format load fills.
    const QImage pixels = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QByteArray bytes(kHeaderSize, '\0');
    std::memcpy(bytes.data(), kMagic, sizeof kMagic);
    qToLittleEndian<quint32>(quint32(pixels.width()), bytes.data() + 8);
    qToLittleEndian<quint32>(quint32(pixels.height()), bytes.data() + 12);
    const qsizetype rowBytes = qsizetype(pixels.width()) * 4;
    bytes.reserve(kHeaderSize + rowBytes * pixels.height());
    for (int y = 0; y < pixels.height(); ++y)
        bytes.append(reinterpret_cast<const char *>(pixels.constScanLine(y)), rowBytes);
    // A link left in the folder is replaced, never written through.
    if (QFileInfo(path).isSymLink() && !QFile::remove(path))
        return false;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // QSaveFile remembers a failed write, and commit then returns false and leaves the earlier
    // file as it was.
    file.write(bytes);
    return file.commit();
}

} // namespace orvane
