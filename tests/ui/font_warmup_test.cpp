#include "ui/theme/font_warmup.h"
#include "ui/theme/ovix_theme.h"

#include <QFont>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QThread>
#include <gtest/gtest.h>

namespace orvane {
namespace {

// The warm-up readies the fonts beside the UI thread, runs what follows the database on its own
// thread and always ends with its join; text laid out meanwhile measures as it would without it.
TEST(FontWarmup, EndsWithItsJoinAndLeavesTextAsItWas)
{
    QFont font;
    font.setFamilies({QStringLiteral("No Such Family"), QStringLiteral("Noto Sans CJK SC")});
    font.setPixelSize(14);
    const int before = QFontMetrics(font).horizontalAdvance(QStringLiteral("登录 Orvane"));
    QThread *ranOn = nullptr;
    {
        FontWarmup warmup;
        const FontWarmup::Join join = warmup.continueWith([&ranOn] { ranOn = QThread::currentThread(); });
        EXPECT_EQ(QFontMetrics(font).horizontalAdvance(QStringLiteral("登录 Orvane")), before);
    }
    EXPECT_NE(ranOn, nullptr);
    EXPECT_NE(ranOn, QThread::currentThread());
    // One that never went on (the start ended first) ends as well.
    { FontWarmup stopped; }
}

// The program asks only for the families this system has, in its own order; with none of them
// it keeps the whole list.
TEST(OvixFontFamilies, KeepsTheInstalledOnesInOrder)
{
    const QStringList preferred = ovixPreferredFontFamilies();
    const QStringList installed = QFontDatabase::families();
    QStringList expected;
    for (const QString &family : preferred) {
        if (installed.contains(family, Qt::CaseInsensitive))
            expected.append(family);
    }
    if (expected.isEmpty())
        expected = preferred;
    EXPECT_EQ(ovixFontFamilies(), expected);
    // The test machine has the CJK face the program falls back on, and none of the others.
    EXPECT_TRUE(ovixFontFamilies().contains(QStringLiteral("Noto Sans CJK SC")));
    EXPECT_FALSE(ovixFontFamilies().contains(QStringLiteral("Microsoft YaHei")));
}

} // namespace
} // namespace orvane
