#include "ui/theme/font_warmup.h"

#include <QFont>
#include <QFontMetrics>
#include <gtest/gtest.h>

namespace orvane {
namespace {

// The warm-up readies the fonts beside the UI thread and always ends with its join; text laid
// out meanwhile measures as it would without it.
TEST(FontWarmup, EndsWithItsJoinAndLeavesTextAsItWas)
{
    QFont font;
    font.setFamilies({QStringLiteral("No Such Family"), QStringLiteral("Noto Sans CJK SC")});
    font.setPixelSize(14);
    const int before = QFontMetrics(font).horizontalAdvance(QStringLiteral("登录 Orvane"));
    {
        FontWarmup warmup;
        const FontWarmup::Join join = warmup.continueWith(font.families());
        EXPECT_EQ(QFontMetrics(font).horizontalAdvance(QStringLiteral("登录 Orvane")), before);
    }
    // One that never went on (the start ended first) ends as well.
    { FontWarmup stopped; }
    SUCCEED();
}

} // namespace
} // namespace orvane
