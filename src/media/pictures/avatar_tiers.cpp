/*
 * Picks the address of an avatar size, checks a JPEG pair before upload, unpacks encoder replies
 * that arrive as QVariant maps, and tells image pickers from file pickers. Pixel sizes are read
 * only after the JPEG signature has been confirmed on both files. An empty optional means refusal
 * when unpacking, but in validateAvatarTiers it means that the pair passes.
 */
#include "media/pictures/avatar_tiers.h"

#include "core/base/image_dimensions.h"
#include "media/host_channel.h"

#include <QMetaType>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>
#include <cmath>

namespace orvane {
namespace {

bool avatarIsJpegMagic(const QByteArray &bytes)
{
    return bytes.size() >= 3 && quint8(bytes[0]) == 0xFF && quint8(bytes[1]) == 0xD8 && quint8(bytes[2]) == 0xFF;
}

// Only called on bytes that passed the JPEG magic test, where the header readers can only
// take the JPEG road.
bool avatarJpegIs(const QByteArray &bytes, int side)
{
    // A header that cannot be read gives none, which never equals a present size, so it fails like
    // a wrong size does.
    return imageDimensions(bytes) == std::optional<ImageSize>(ImageSize{side, side});
}

bool avatarIsNumber(const QVariant &value)
{
    const int type = value.typeId();
    return media::channelInteger(value) || type == QMetaType::Double || type == QMetaType::Float;
}

bool channelPositiveNumber(const QVariant &value)
{
    if (!avatarIsNumber(value))
        return false;
    const double number = value.toDouble();
    // Truncation comes before the comparison, so 0.9 becomes 0 and fails while 1.5 becomes 1 and
    // passes. Without isfinite, infinity would pass as well.
    return std::isfinite(number) && std::trunc(number) > 0;
}

} // namespace

std::optional<QString> avatarUrlFor(const std::optional<QString> &url, AvatarSize size)
{
    if (!url)
        return std::nullopt;
    QString value = url->trimmed();
    if (value.isEmpty())
        return std::nullopt;
    // The lowered copy serves the scheme test alone; the returned address keeps its case.
    const QString lower = value.toLower();
    if (lower.startsWith(u"http://") || lower.startsWith(u"https://"))
        return value;
    const bool hd = size == AvatarSize::Hd;
    // For Hd, "/a/b.256.jpg" becomes "/a/b.640.jpg". A path already at the wanted size, or without
    // a size marker, comes back merely trimmed.
    const QString from = hd ? QStringLiteral(".256.") : QStringLiteral(".640.");
    const QString to = hd ? QStringLiteral(".640.") : QStringLiteral(".256.");
    // Only the first occurrence of each, jpg before webp.
    for (const char16_t *ext : {u"jpg", u"webp"}) {
        const QString needle = from + QString::fromUtf16(ext);
        const qsizetype at = value.indexOf(needle);
        if (at >= 0)
            value.replace(at, needle.size(), to + QString::fromUtf16(ext));
    }
    return value;
}

std::optional<QString> validateAvatarTiers(const AvatarTiers &tiers)
{
    // The first broken rule picks the text, so the order shows to the user: an oversized PNG is
    // reported as too large, not as the wrong type.
    if (tiers.file640.isEmpty() || tiers.file256.isEmpty())
        return QStringLiteral("文件为空");
    // Exactly 204800 bytes still pass.
    if (tiers.file640.size() > kAvatarTierMaxBytes || tiers.file256.size() > kAvatarTierMaxBytes)
        return QStringLiteral("图片不能超过 200KB");
    if (!avatarIsJpegMagic(tiers.file640) || !avatarIsJpegMagic(tiers.file256))
        return QStringLiteral("仅支持 JPEG");
    if (!avatarJpegIs(tiers.file640, 640))
        return QStringLiteral("file_640 尺寸必须是 640x640");
    if (!avatarJpegIs(tiers.file256, 256))
        return QStringLiteral("file_256 尺寸必须是 256x256");
    return std::nullopt;
}

std::optional<AvatarTiers> avatarTiersFromChannel(const QVariant &reply)
{
    // toMap would turn an unrelated value into an empty map, so the type is tested first.
    if (reply.typeId() != QMetaType::QVariantMap)
        return std::nullopt;
    const QVariantMap map = reply.toMap();
    const auto file640 = media::channelBytes(map.value(QStringLiteral("file_640")));
    const auto file256 = media::channelBytes(map.value(QStringLiteral("file_256")));
    if (!file640 || !file256 || file640->isEmpty() || file256->isEmpty())
        return std::nullopt;
    return AvatarTiers{*file640, *file256};
}

std::optional<StickerEncoded> stickerEncodedFromChannel(const QVariant &reply)
{
    if (reply.typeId() != QMetaType::QVariantMap)
        return std::nullopt;
    const QVariantMap map = reply.toMap();
    const auto png = media::channelBytes(map.value(QStringLiteral("png")));
    // The dimensions only vouch for the reply; they are not passed on.
    if (!channelPositiveNumber(map.value(QStringLiteral("width")))
        || !channelPositiveNumber(map.value(QStringLiteral("height"))))
        return std::nullopt;
    if (!png || png->isEmpty())
        return std::nullopt;
    return StickerEncoded{*png};
}

bool isImageAccept(const std::optional<QString> &accept)
{
    const QString text = accept.value_or(QString()).toLower();
    if (text.isEmpty())
        return false;
    static const QStringList documents = {QStringLiteral(".pdf"), QStringLiteral("application/"), QStringLiteral(".zip"),
                                          QStringLiteral(".docx"), QStringLiteral(".xlsx"), QStringLiteral(".txt"),
                                          QStringLiteral(".md")};
    static const QStringList images = {QStringLiteral("image/"), QStringLiteral(".jpg"), QStringLiteral(".jpeg"),
                                       QStringLiteral(".png"), QStringLiteral(".webp"), QStringLiteral(".gif")};
    // Markers match anywhere in the text, so the accept list needs no splitting: "image/png,.pdf"
    // stops here at ".pdf" and gives false.
    for (const QString &marker : documents)
        if (text.contains(marker))
            return false;
    for (const QString &marker : images)
        if (text.contains(marker))
            return true;
    return false;
}

} // namespace orvane
