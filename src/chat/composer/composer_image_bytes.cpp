/*
 * Recognises images by their first bytes or by path extension, and wraps a clipboard bitmap as a
 * BMP file. dibToBmp reads the sizes in the bitmap's own header to work out where the pixels
 * begin, then writes a 14-byte file header in front of the unchanged bytes. The checks look at
 * headers and names; the pixels are not decoded.
 */
#include "chat/composer/composer_image_bytes.h"

#include <QStringList>
#include <QtEndian>
#include <cstring>

namespace orvane {

namespace {

// Has no bounds check: the caller must know that four bytes lie at the offset, which dibToBmp's
// 40-byte minimum gives for offsets up to 32.
quint32 dibWord(QByteArrayView bytes, qsizetype offset)
{
    return qFromLittleEndian<quint32>(bytes.data() + offset);
}

void putWord(QByteArray &out, quint32 value)
{
    char word[4];
    qToLittleEndian<quint32>(value, word);
    out.append(word, 4);
}

} // namespace

bool composerBytesLookLikeImage(QByteArrayView bytes)
{
    if (bytes.size() < 8)
        return false;
    const auto at = [&](qsizetype i) { return static_cast<unsigned char>(bytes[i]); };
    if (at(0) == 0x89 && at(1) == 0x50 && at(2) == 0x4E)
        return true;
    if (at(0) == 0xFF && at(1) == 0xD8)
        return true;
    if (bytes.startsWith("GIF") || bytes.startsWith("BM"))
        return true;
    return bytes.size() >= 13 && bytes.startsWith("RIFF") && std::memcmp(bytes.data() + 8, "WEBP", 4) == 0;
}

std::optional<QByteArray> dibToBmp(QByteArrayView dib)
{
    if (dib.size() < 40)
        return std::nullopt;
    const quint32 headerSize = dibWord(dib, 0);
    if (headerSize < 40 || headerSize > static_cast<quint64>(dib.size()))
        return std::nullopt;
    const quint16 bitCount = qFromLittleEndian<quint16>(dib.data() + 14);
    const quint32 compression = dibWord(dib, 16);
    const quint32 coloursUsed = dibWord(dib, 32);

    // The pixels start after the colour table, 4 bytes an entry. An 8-bit bitmap with coloursUsed
    // 0 has 256 entries, so 1024 bytes and, with a 40-byte header, a pixel offset of 14 + 40 +
    // 1024 = 1078.
    quint64 palette = 0;
    if (bitCount >= 1 && bitCount <= 8)
        palette = 4ull * (coloursUsed != 0 ? coloursUsed : (1u << bitCount));
    else if (compression == 3 && headerSize == 40)
        palette = 12; // the three bit-field masks follow a plain header
    const quint64 pixelOffset = 14ull + headerSize + palette;
    const quint64 fileSize = static_cast<quint64>(dib.size()) + 14;
    // At least one pixel byte must follow the headers, and the file size must fit its 32-bit
    // field.
    if (pixelOffset <= 14 || pixelOffset >= fileSize || fileSize > 0xFFFFFFFFull)
        return std::nullopt;

    QByteArray bmp;
    bmp.reserve(static_cast<qsizetype>(fileSize));
    bmp.append("BM", 2);
    putWord(bmp, static_cast<quint32>(fileSize));
    putWord(bmp, 0);
    putWord(bmp, static_cast<quint32>(pixelOffset));
    bmp.append(dib.data(), dib.size());
    return bmp;
}

bool isComposerImageExtension(const QString &extension)
{
    static const QStringList kImageExtensions{QStringLiteral(".png"),  QStringLiteral(".jpg"),
                                              QStringLiteral(".jpeg"), QStringLiteral(".gif"),
                                              QStringLiteral(".webp"), QStringLiteral(".bmp")};
    return kImageExtensions.contains(extension.toLower());
}

QString composerPathExtension(const QString &path)
{
    const QString lower = path.toLower().replace(QLatin1Char('\\'), QLatin1Char('/'));
    const qsizetype dot = lower.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : lower.mid(dot);
}

} // namespace orvane
