/*
 * Checks the brand mark from its bare geometry up to the finished widget. The geometry tests work
 * in a 120 by 120 design space centred on (60, 60) and follow its points onto a canvas of another
 * size. The colour, repaint and blur helpers are then pinned on their own, without a rendered
 * mark. The last tests read pixels of the rendered mark and the spacing inside a lockup. Pictures
 * reach the disk only when the snapshot folder is set, so an ordinary run leaves nothing behind.
 */
#include "ui/kit/brand_mark.h"
#include "ui/kit/brand_mark_painter.h"
#include "core/base/brand.h"

#include <QDir>
#include <QImage>
#include <QLabel>
#include <QLineF>
#include <QPixmap>
#include <cmath>
#include <numbers>
#include <QPainter>
#include <gtest/gtest.h>

namespace orvane {
namespace {

// Wide enough for floating-point rounding only; a wrong scale factor or angle is far larger and
// still fails.
constexpr double kMarkEps = 1e-9;

// Set ORVANE_SNAPSHOT_DIR to look at what is drawn.
void saveBrandSnapshot(const QImage &image, const char *name)
{
    // The result of the save is ignored, so a folder that cannot be written never fails a test.
    if (const QString dir = qEnvironmentVariable("ORVANE_SNAPSHOT_DIR"); !dir.isEmpty())
        image.save(QDir(dir).filePath(QString::fromLatin1(name)));
}

void expectNearPoint(QPointF actual, QPointF expected)
{
    EXPECT_NEAR(actual.x(), expected.x(), kMarkEps);
    EXPECT_NEAR(actual.y(), expected.y(), kMarkEps);
}

TEST(BrandMarkGeometry, StarPointsRunClockwiseFromTheTop)
{
    const QList<QPointF> points = BrandMarkV4::starPoints(52);
    // Stops the test here on a wrong count, since the fixed indexes below would read past the end
    // of a shorter list.
    ASSERT_EQ(points.size(), 10);
    expectNearPoint(points[0], QPointF(60, 8));
    // Even indexes are the outer tips at 52 and odd ones the inner notches at 0.52 * 52 = 27.04,
    // both measured from the centre.
    for (int i = 0; i < 10; ++i)
        EXPECT_NEAR(QLineF(QPointF(60, 60), points[i]).length(), i % 2 == 0 ? 52 : 0.52 * 52, kMarkEps) << i;
    // Screen y points down: clockwise goes right from the top point, then down.
    EXPECT_GT(points[1].x(), 60);
    EXPECT_LT(points[1].y(), 60);
    // Ten points lie 36 degrees apart starting at -90, so point 2 is at -90 + 72 = -18 degrees,
    // about (109.45, 43.93). The radii alone would also accept a star that runs the other way.
    expectNearPoint(points[2], QPointF(60 + 52 * std::cos(-18 * std::numbers::pi / 180), 60 + 52 * std::sin(-18 * std::numbers::pi / 180)));
    EXPECT_GT(points[4].y(), 60);
    EXPECT_LT(points[8].x(), 60);
}

TEST(BrandMarkGeometry, WideCanvasDrawsInTheCentredSquare)
{
    const BrandMarkGeometry g = BrandMarkGeometry::forCanvas(QSizeF(200, 120));
    // The shorter side, 120, gives the square its size; the 80 left over in width is split into 40
    // on either side.
    EXPECT_EQ(g.square, QRectF(40, 0, 120, 120));
    EXPECT_NEAR(g.k, 1, kMarkEps);
    EXPECT_NEAR(g.a, 0.84, kMarkEps);
    EXPECT_NEAR(g.cornerRadius(), 26.88, kMarkEps);
    expectNearPoint(g.map(QPointF(60, 60)), QPointF(100, 60));
    // The top tip is 52 above the design centre and shrinks by a, so it lands 52 * 0.84 = 43.68
    // above the canvas centre.
    expectNearPoint(g.map(QPointF(60, 8)), QPointF(100, 60 - 43.68));
    EXPECT_NEAR(QLineF(QPointF(100, 60), g.star(52)[0]).length(), 43.68, kMarkEps);
    EXPECT_NEAR(QLineF(QPointF(100, 60), g.star(27)[0]).length(), 22.68, kMarkEps);
}

TEST(BrandMarkGeometry, TallCanvasScalesByTheShorterSide)
{
    const BrandMarkGeometry g = BrandMarkGeometry::forCanvas(QSizeF(240, 480));
    EXPECT_EQ(g.square, QRectF(0, 120, 240, 240));
    EXPECT_NEAR(g.k, 2, kMarkEps);
    // The inset of 0.84 is multiplied by k = 240 / 120 = 2. The design corner (0, 0) is thus 60 *
    // 1.68 = 100.8 from the centre (120, 240) on both axes, at (19.2, 139.2).
    EXPECT_NEAR(g.a, 1.68, kMarkEps);
    expectNearPoint(g.map(QPointF(0, 0)), QPointF(120 - 60 * 0.84 * 2, 240 - 60 * 0.84 * 2));
}

TEST(BrandPrimary, Table)
{
    struct Case
    {
        const char *text;
        QRgb colour;
    };
    // Spaces around the digits are dropped and the result is opaque, so the 80 in front of FF0000
    // is lost. Three digits are read as the plain number 0x000FFF, not doubled as in CSS. A sign,
    // a 0x prefix, a colour name or no digits at all give the default 0xFF2F6B49.
    for (const Case &c : {Case{"#1b4430", 0xFF1B4430}, Case{"80FF0000", 0xFFFF0000}, Case{"green", 0xFF2F6B49},
                          Case{" #1B4430 ", 0xFF1B4430}, Case{"# 1b4430", 0xFF1B4430}, Case{"", 0xFF2F6B49},
                          Case{"#", 0xFF2F6B49}, Case{"0x1b4430", 0xFF2F6B49}, Case{"-1b4430", 0xFF2F6B49},
                          Case{"fff", 0xFF000FFF}})
        EXPECT_EQ(primaryOf(QString::fromLatin1(c.text)).rgba(), c.colour) << c.text;
}

TEST(BrandMarkPainter, RepaintsExactlyWhenAColourDiffers)
{
    BrandMarkV4Painter painter;
    EXPECT_FALSE(painter.shouldRepaint(BrandMarkV4Painter()));
    BrandMarkV4Painter other;
    other.shadow = QColor(Qt::black);
    EXPECT_TRUE(painter.shouldRepaint(other));
}

TEST(GaussianBlur, SpreadsSymmetricallyAndKeepsTheTotal)
{
    // The dot has 20 clear pixels on each side, which keeps the spread of a blur of 3 away from
    // the edges, where alpha could be lost from the total.
    QImage dot(41, 41, QImage::Format_ARGB32_Premultiplied);
    dot.fill(Qt::transparent);
    dot.setPixel(20, 20, qRgba(255, 255, 255, 255));
    const QImage blurred = gaussianBlur(dot, 3);
    long total = 0;
    for (int y = 0; y < blurred.height(); ++y)
        for (int x = 0; x < blurred.width(); ++x)
            total += qAlpha(blurred.pixel(x, y));
    // Allows a sum from 216.75 to 293.25.
    EXPECT_NEAR(double(total), 255, 255 * 0.15); // rounding of many small values
    EXPECT_LT(qAlpha(blurred.pixel(20, 20)), 255);
    EXPECT_GT(qAlpha(blurred.pixel(23, 20)), 0);
    EXPECT_EQ(qAlpha(blurred.pixel(17, 20)), qAlpha(blurred.pixel(23, 20)));
    EXPECT_EQ(qAlpha(blurred.pixel(20, 17)), qAlpha(blurred.pixel(20, 23)));
}

// The shadows blur only their alpha: the picture must be the one a full blur gives.
TEST(GaussianBlur, OneColourLayerMatchesTheFullBlur)
{
    QImage layer(60, 50, QImage::Format_ARGB32_Premultiplied);
    layer.fill(Qt::transparent);
    {
        // The inner block ends the painter before the layer is read by the blurs. The fractional
        // ellipse gives partly covered edge pixels, where the two ways could differ most.
        QPainter painter(&layer);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0xFF08170F));
        painter.drawEllipse(QRectF(12.5, 9.3, 30, 24));
    }
    const QImage full = gaussianBlur(layer, 4.2);
    const QImage alphaOnly = gaussianBlurOneColour(layer, 4.2, QColor(0xFF08170F));
    // Both pictures are read with the same coordinates below, so their sizes have to agree first.
    ASSERT_EQ(full.size(), alphaOnly.size());
    int worst = 0;
    for (int y = 0; y < full.height(); ++y) {
        for (int x = 0; x < full.width(); ++x) {
            const QRgb a = full.pixel(x, y);
            const QRgb b = alphaOnly.pixel(x, y);
            // Keeps the largest difference of the four channels over the whole picture, so a
            // single bad pixel cannot be averaged away.
            worst = std::max({worst, std::abs(qAlpha(a) - qAlpha(b)), std::abs(qRed(a) - qRed(b)),
                              std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
        }
    }
    EXPECT_LE(worst, 2);
}

TEST(BrandMark, RendersTheSquareAtThePixelRatio)
{
    for (const char *style : {"painted", "image"}) {
        Brand brand;
        brand.primaryColor = QStringLiteral("#1b4430");
        brand.markStyle = QString::fromLatin1(style);
        // 120 logical units at ratio 2 are 240 device pixels; the image is read in device pixels,
        // so (120, 120) is its centre.
        const QImage image = BrandMark::render(120, 2, brand).toImage();
        ASSERT_EQ(image.size(), QSize(240, 240)) << style;
        EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0) << style; // outside the rounded corner
        EXPECT_EQ(qAlpha(image.pixel(120, 120)), 255) << style;
    }
}

TEST(BrandMark, ImageMarkSitsOnThePrimaryColour)
{
    Brand brand;
    brand.primaryColor = QStringLiteral("#1b4430");
    brand.markStyle = QStringLiteral("image");
    const QImage image = BrandMark::render(120, 1, brand).toImage();
    saveBrandSnapshot(image, "brand_image_mark.png");
    EXPECT_EQ(image.pixel(10, 110), 0xFF1B4430);
    EXPECT_EQ(image.pixel(60, 60), 0xFFFFFFFF); // the star's centre
}

TEST(BrandLockup, SecondLineAvoidsRepeatingTheWelcomeName)
{
    Brand brand;
    brand.displayName = QStringLiteral("欧凡");
    brand.displayNameEn = QStringLiteral("Orvane");
    brand.welcomeName = QStringLiteral("Orvane");
    // The English name equals the welcome name here, so the other name takes the second line; once
    // they differ, the English one is used.
    EXPECT_EQ(brandLockupSecondary(brand), QStringLiteral("欧凡"));
    brand.welcomeName = QStringLiteral("欢迎");
    EXPECT_EQ(brandLockupSecondary(brand), QStringLiteral("Orvane"));
}

TEST(BrandLockup, DefaultSizeIs96WithAQuarterBetweenMarkAndName)
{
    BrandLockup lockup;
    // The lockup is never shown, so it is given its preferred size here before any geometry is
    // read.
    lockup.adjustSize();
    saveBrandSnapshot(lockup.grab().toImage(), "brand_lockup.png");
    auto *mark = lockup.findChild<BrandMark *>();
    const auto labels = lockup.findChildren<QLabel *>();
    ASSERT_NE(mark, nullptr);
    ASSERT_EQ(labels.size(), 3);
    EXPECT_EQ(lockup.markSize(), 96);
    EXPECT_EQ(mark->size(), QSize(96, 96));
    // QRect::bottom() is top + height - 1, so the 1 is added back to get the true gap: 96 / 4 =
    // 24.
    EXPECT_EQ(labels[0]->geometry().top() - (mark->geometry().bottom() + 1), 24);
    EXPECT_EQ(labels[0]->text(), Brand::current().welcomeName);
    EXPECT_EQ(labels[1]->geometry().top() - (labels[0]->geometry().bottom() + 1), 4);
    EXPECT_EQ(labels[2]->geometry().top() - (labels[1]->geometry().bottom() + 1), 8);
    EXPECT_EQ(labels[2]->text(), brandSlogan());
}

} // namespace
} // namespace orvane
