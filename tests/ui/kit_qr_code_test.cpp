/*
 * Checks that text becomes a square grid of modules with the expected version and corner pattern,
 * and that the grid is drawn centred in black on white. Text that is too long and an image that is
 * too small must both fail without a result.
 */
#include "ui/kit/qr_code_image.h"

#include <QImage>
#include <gtest/gtest.h>

namespace orvane {
namespace {

TEST(QrCodeImage, SymbolAndDrawing)
{
    const auto small = encodeQrText(QStringLiteral("https://example.com/webui/qr/qr_0123456789abcdef"));
    ASSERT_TRUE(small);
    // Version 3 gives 17 + 12 = 29 modules a side.
    EXPECT_EQ(small->width, 17 + 4 * small->version);
    EXPECT_EQ(small->modules.size(), small->width * small->width);
    // Level L holds this text in version 3 (53 bytes in byte mode).
    EXPECT_EQ(small->version, 3);
    // The finder pattern in the top-left corner: a dark ring, a light ring, a dark 3x3 core.
    for (int i = 0; i < 7; ++i) {
        EXPECT_TRUE(small->dark(i, 0));
        EXPECT_TRUE(small->dark(0, i));
        EXPECT_TRUE(small->dark(6, i));
    }
    EXPECT_FALSE(small->dark(1, 1));
    EXPECT_TRUE(small->dark(3, 3));
    EXPECT_FALSE(small->dark(7, 0)) << "separator";

    const QImage image = renderQrImage(*small, 220);
    ASSERT_EQ(image.size(), QSize(220, 220));
    // Modules get whole pixels: 220 / 29 gives 7, the symbol takes 203, and half of the remaining
    // 17 leaves an offset of 8.
    const int module = 220 / small->width;
    const int offset = (220 - module * small->width) / 2;
    EXPECT_EQ(image.pixel(0, 0), qRgb(255, 255, 255)) << "white around the symbol";
    EXPECT_EQ(image.pixel(offset, offset), qRgb(0, 0, 0)) << "the symbol starts at its first module";
    EXPECT_EQ(image.pixel(offset + module + 1, offset + module + 1), qRgb(255, 255, 255));
    EXPECT_EQ(image.pixel(offset + 3 * module, offset + 3 * module), qRgb(0, 0, 0));
    // With 28 pixels for 29 modules there is less than one pixel for each, so the result is a null
    // image.
    EXPECT_TRUE(renderQrImage(*small, small->width - 1).isNull());

    const auto longer = encodeQrText(QString(300, QLatin1Char('a')));
    ASSERT_TRUE(longer);
    EXPECT_GT(longer->version, small->version) << "the version grows with the text";
    // The largest version holds 2953 bytes at level L.
    EXPECT_FALSE(encodeQrText(QString(3000, QLatin1Char('a')))) << "too long for any version";
}

} // namespace
} // namespace orvane
