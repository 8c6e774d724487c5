/*
 * Covers helpers around avatars and stickers: choosing the URL variant for a size, validating the
 * 640 and 256 files, unpacking replies held in variants and judging an accept list. The byte
 * builders make headers with just enough data for type and size to be read, not pictures that
 * decode. The tests run tables of inputs, and some rows break several rules at once to show which
 * one wins.
 */
#include "media/pictures/avatar_tiers.h"

#include <QVariantList>
#include <QVariantMap>
#include <gtest/gtest.h>

namespace orvane {
namespace {

// A JPEG header: start of image, an APP0 segment, then a baseline frame header of the given
// size; padded to `total` bytes when asked.
QByteArray tierJpeg(int width, int height, qsizetype total = 0)
{
    QByteArray b = QByteArray::fromHex("FFD8FFE000104A46494600010100000100010000");
    b += QByteArray::fromHex("FFC00011080000000003012200021101031101");
    // The frame segment is the last 19 bytes. Marker, length and precision take five, then height
    // comes before width, high byte first: 640 is 0x0280, stored as 02 80.
    const qsizetype frame = b.size() - 19;
    b[frame + 5] = char(height >> 8);
    b[frame + 6] = char(height & 0xFF);
    b[frame + 7] = char(width >> 8);
    b[frame + 8] = char(width & 0xFF);
    // Padding goes after the headers, so the byte count grows while the picture size still reads
    // the same.
    if (total > b.size())
        b.append(total - b.size(), '\0');
    return b;
}

// The data ends right after width and height, both set to side as four bytes, high byte first: 640
// gives 00 00 02 80.
QByteArray tierPng(int side)
{
    QByteArray b = QByteArray::fromHex("89504E470D0A1A0A0000000D49484452");
    for (int v : {side, side})
        for (int shift : {24, 16, 8, 0})
            b.append(char((v >> shift) & 0xFF));
    return b;
}

QVariantList intList(const QByteArray &bytes)
{
    QVariantList list;
    // Through quint8 a byte stays within 0 to 255; where char is signed, FF would otherwise become
    // -1.
    for (char c : bytes)
        list << int(quint8(c));
    return list;
}

TEST(AvatarUrlFor, PicksTheVariantOfRelativePathsOnly)
{
    struct Case
    {
        std::optional<QString> url;
        AvatarSize size;
        std::optional<QString> expected;
    };
    // Display wants 256 and Hd wants 640. Input is trimmed and blank counts as none. A full web
    // address keeps its variant, and a path without one, like /u/a.png, passes unchanged.
    const Case cases[] = {
        {std::nullopt, AvatarSize::Display, std::nullopt},
        {QStringLiteral("  "), AvatarSize::Hd, std::nullopt},
        {QStringLiteral("https://cdn.example/a.256.jpg"), AvatarSize::Hd, QStringLiteral("https://cdn.example/a.256.jpg")},
        {QStringLiteral(" HTTP://cdn.example/a.640.jpg "), AvatarSize::Display, QStringLiteral("HTTP://cdn.example/a.640.jpg")},
        {QStringLiteral("/u/a.256.webp"), AvatarSize::Hd, QStringLiteral("/u/a.640.webp")},
        {QStringLiteral("/u/a.640.jpg"), AvatarSize::Display, QStringLiteral("/u/a.256.jpg")},
        {QStringLiteral(" /u/a.640.jpg "), AvatarSize::Hd, QStringLiteral("/u/a.640.jpg")},
        {QStringLiteral("/u/a.png"), AvatarSize::Hd, QStringLiteral("/u/a.png")},
        // The first occurrence of each only; jpg and webp are switched independently.
        {QStringLiteral("/u.256.jpg/a.256.jpg"), AvatarSize::Hd, QStringLiteral("/u.640.jpg/a.256.jpg")},
        {QStringLiteral("/u.640.jpg/a.640.webp"), AvatarSize::Display, QStringLiteral("/u.256.jpg/a.256.webp")},
        // Relative addresses keep their case; only the scheme test is case-blind.
        {QStringLiteral("/u/A.640.JPG"), AvatarSize::Display, QStringLiteral("/u/A.640.JPG")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(avatarUrlFor(c.url, c.size), c.expected) << c.url.value_or(QStringLiteral("<none>")).toStdString();
}

TEST(ValidateAvatarTiers, FirstBrokenRuleGivesItsText)
{
    const QByteArray ok640 = tierJpeg(640, 640);
    const QByteArray ok256 = tierJpeg(256, 256);
    struct Case
    {
        const char *name;
        AvatarTiers tiers;
        std::optional<QString> expected;
    };
    // Emptiness is judged for both tiers before the byte limit, and the limit for both before the
    // JPEG test, so an empty 256 wins over an oversized 640. Exactly kAvatarTierMaxBytes passes,
    // while 204801, which is 200 × 1024 + 1, does not. FFD8 alone is too short to count as JPEG;
    // FFD8FFD9 counts but has no frame to read a size from. Swapped tiers report the 640 first.
    const Case cases[] = {
        {"acceptable", {ok640, ok256}, std::nullopt},
        {"at the byte limit", {tierJpeg(640, 640, kAvatarTierMaxBytes), tierJpeg(256, 256, kAvatarTierMaxBytes)}, std::nullopt},
        {"empty 640", {QByteArray(), ok256}, QStringLiteral("文件为空")},
        {"empty 256 beats size", {tierJpeg(640, 640, 300000), QByteArray()}, QStringLiteral("文件为空")},
        {"640 one byte over", {tierJpeg(640, 640, 204801), ok256}, QStringLiteral("图片不能超过 200KB")},
        {"256 over beats magic", {tierPng(640), tierJpeg(256, 256, 204801)}, QStringLiteral("图片不能超过 200KB")},
        {"png as 256", {ok640, tierPng(256)}, QStringLiteral("仅支持 JPEG")},
        {"two magic bytes only", {ok640, QByteArray::fromHex("FFD8")}, QStringLiteral("仅支持 JPEG")},
        {"640 of 600", {tierJpeg(600, 600), ok256}, QStringLiteral("file_640 尺寸必须是 640x640")},
        {"640 not square", {tierJpeg(640, 639), ok256}, QStringLiteral("file_640 尺寸必须是 640x640")},
        {"640 unreadable", {QByteArray::fromHex("FFD8FFD9"), ok256}, QStringLiteral("file_640 尺寸必须是 640x640")},
        {"sizes swapped", {ok256, ok640}, QStringLiteral("file_640 尺寸必须是 640x640")},
        {"256 of 255", {ok640, tierJpeg(255, 255)}, QStringLiteral("file_256 尺寸必须是 256x256")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(validateAvatarTiers(c.tiers), c.expected) << c.name;
}

TEST(AvatarTiersFromChannel, TakesBytesOrIntegerListsBothNonEmpty)
{
    const QByteArray a = tierJpeg(640, 640);
    const QByteArray b = tierJpeg(256, 256);
    EXPECT_EQ(avatarTiersFromChannel(QVariantMap{{QStringLiteral("file_640"), a}, {QStringLiteral("file_256"), b}}),
              (AvatarTiers{a, b}));
    // The two tiers need not arrive in the same form.
    EXPECT_EQ(avatarTiersFromChannel(QVariantMap{{QStringLiteral("file_640"), intList(a)}, {QStringLiteral("file_256"), b}}),
              (AvatarTiers{a, b}));

    // One bad tier refuses the whole reply. Text is refused even when it carries the same bytes,
    // and so is a list with an entry that is not an integer.
    const QVariant refused[] = {
        QVariant(),
        QVariant(QStringLiteral("file_640")),
        QVariantMap{{QStringLiteral("file_640"), intList(a)}, {QStringLiteral("file_256"), QByteArray()}},
        QVariantMap{{QStringLiteral("file_640"), a}},
        QVariantMap{{QStringLiteral("file_640"), a}, {QStringLiteral("file_256"), QString::fromLatin1(b)}},
        QVariantMap{{QStringLiteral("file_640"), QVariantList{1, QStringLiteral("x")}}, {QStringLiteral("file_256"), b}},
    };
    for (const QVariant &reply : refused)
        EXPECT_EQ(avatarTiersFromChannel(reply), std::nullopt) << reply.typeName();
}

TEST(StickerEncodedFromChannel, NeedsPngAndPositiveSizes)
{
    const QByteArray png = tierPng(8);
    const auto reply = [&](QVariant bytes, QVariant width, QVariant height) {
        return QVariantMap{{QStringLiteral("png"), bytes}, {QStringLiteral("width"), width}, {QStringLiteral("height"), height}};
    };
    EXPECT_EQ(stickerEncodedFromChannel(reply(png, 8, 8)), StickerEncoded{png});
    // Fractional sizes pass from 1 up: 8.7 and 1.2 do, while 0.9 below is refused although
    // positive. They are not compared with the picture's own 8 by 8.
    EXPECT_EQ(stickerEncodedFromChannel(reply(intList(png), 8.7, 1.2)), StickerEncoded{png});

    const QVariant refused[] = {
        QVariant(),
        reply(png, 0, 8),
        reply(png, 0.9, 8),
        reply(png, QStringLiteral("8"), 8),
        reply(png, 8, QVariant()),
        reply(png, 8, -3),
        reply(QByteArray(), 8, 8),
        reply(QStringLiteral("png"), 8, 8),
    };
    for (const QVariant &r : refused)
        EXPECT_EQ(stickerEncodedFromChannel(r), std::nullopt);
}

TEST(IsImageAccept, DocumentTypesWinOverImageTypes)
{
    struct Case
    {
        std::optional<QString> accept;
        bool expected;
    };
    // Entries may be MIME types or extensions, in upper or lower case. A document type makes the
    // answer false even beside an image type, also when a space precedes it as in ".png, .md".
    const Case cases[] = {
        {std::nullopt, false},
        {QString(), false},
        {QStringLiteral("image/png,.pdf"), false},
        {QStringLiteral("IMAGE/*"), true},
        {QStringLiteral(".webp"), true},
        {QStringLiteral(".JPEG,.gif"), true},
        {QStringLiteral("application/octet-stream"), false},
        {QStringLiteral(".png, .md"), false},
        {QStringLiteral("video/*"), false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(isImageAccept(c.accept), c.expected) << c.accept.value_or(QStringLiteral("<none>")).toStdString();
}

} // namespace
} // namespace orvane
