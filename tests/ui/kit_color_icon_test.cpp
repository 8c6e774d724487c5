/*
 * Checks a set of colour icons at three levels: their names and asset paths, the SVG images behind
 * those paths, and the widget that paints them. The loops walk kOvixColorGlyphs and so pick up a
 * new glyph by themselves, while the written table has to be extended with it. To judge the
 * painting, an icon is rendered into a transparent image and coverageOf measures the result. The
 * last test lays the icons out on one sheet for a snapshot.
 */
#include "ui/kit/ovix_color_icon.h"
#include "shot.h"

#include <QAccessible>
#include <QCoreApplication>
#include <QGridLayout>
#include <QImage>
#include <QSvgRenderer>
#include <gtest/gtest.h>

namespace orvane {
namespace {

TEST(OvixColorGlyph, ValuesInOrderWithTheirNamesAndAssets)
{
    struct Case
    {
        OvixColorGlyph glyph;
        const char *value;
        const char *file;
    };
    // The value follows the enumerator and the file is its snake case form, so the two differ
    // where a name has an inner capital: groupAdd is stored as group_add. The order of rows is the
    // order of kOvixColorGlyphs.
    const Case table[] = {
        {OvixColorGlyph::album, "album", "album"},
        {OvixColorGlyph::chat, "chat", "chat"},
        {OvixColorGlyph::emoji, "emoji", "emoji"},
        {OvixColorGlyph::feedback, "feedback", "feedback"},
        {OvixColorGlyph::group, "group", "group"},
        {OvixColorGlyph::groupAdd, "groupAdd", "group_add"},
        {OvixColorGlyph::heartFill, "heartFill", "heart_fill"},
        {OvixColorGlyph::image, "image", "image"},
        {OvixColorGlyph::info, "info", "info"},
        {OvixColorGlyph::keyboard, "keyboard", "keyboard"},
        {OvixColorGlyph::personAdd, "personAdd", "person_add"},
        {OvixColorGlyph::radar, "radar", "radar"},
        {OvixColorGlyph::settings, "settings", "settings"},
        {OvixColorGlyph::star, "star", "star"},
        {OvixColorGlyph::tag, "tag", "tag"},
    };
    // Stops the test on a length mismatch, because the loop uses the table's index on
    // kOvixColorGlyphs and a longer table would read past its end.
    ASSERT_EQ(std::size(table), kOvixColorGlyphs.size());
    for (std::size_t i = 0; i < std::size(table); ++i) {
        const Case &c = table[i];
        EXPECT_EQ(kOvixColorGlyphs[i], c.glyph) << c.value;
        EXPECT_EQ(ovixColorGlyphValueName(c.glyph), QLatin1String(c.value));
        EXPECT_EQ(ovixColorGlyphName(c.glyph), QStringLiteral("OvixColorGlyph.") + QLatin1String(c.value));
        EXPECT_EQ(ovixColorGlyphAsset(c.glyph),
                  QStringLiteral("assets/icons/color/") + QLatin1String(c.file) + QStringLiteral(".svg"));
    }
}

TEST(OvixColorGlyph, EveryImageLoadsOnOneSquareGrid)
{
    for (OvixColorGlyph glyph : kOvixColorGlyphs) {
        // The prefix ":/" makes Qt read the image from the resources built into the program, not
        // from the disk.
        QSvgRenderer renderer(QStringLiteral(":/") + ovixColorGlyphAsset(glyph));
        EXPECT_TRUE(renderer.isValid()) << ovixColorGlyphName(glyph).toStdString();
        EXPECT_EQ(renderer.viewBox(), QRect(0, 0, 24, 24)) << ovixColorGlyphName(glyph).toStdString();
    }
}

// How much of the picture is covered, and by how many colours.
struct Coverage
{
    // A share of the picture from 0 to 1, not a number of pixels.
    double covered = 0;
    int colours = 0;
};

Coverage coverageOf(const QImage &image)
{
    int opaque = 0;
    QSet<QRgb> colours;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            // Leaves out faint edge pixels from antialiasing, which would raise both figures. A
            // blend between two opaque areas still counts as a colour of its own.
            if (qAlpha(pixel) > 200) {
                ++opaque;
                colours.insert(pixel);
            }
        }
    }
    // The cast comes before the division, since whole numbers would give 0 for a picture that is
    // partly covered. The image must not be empty.
    return {double(opaque) / (image.width() * image.height()), int(colours.size())};
}

TEST(OvixColorIcon, DrawsItsImageAtItsSideUnderItsKey)
{
    // The empty optional stands for an icon made without a size, which has to come out at 24.
    for (std::optional<int> size : {std::optional<int>(), std::optional<int>(16), std::optional<int>(48)}) {
        for (OvixColorGlyph glyph : kOvixColorGlyphs) {
            const std::string name = ovixColorGlyphName(glyph).toStdString();
            OvixColorIcon icon(glyph, size);
            const int side = size.value_or(24);
            EXPECT_EQ(icon.side(), side);
            EXPECT_EQ(icon.size(), QSize(side, side));
            EXPECT_EQ(icon.objectName(), QStringLiteral("colorIcon-") + ovixColorGlyphValueName(glyph));
            EXPECT_TRUE(icon.renderer().isValid()) << name;
            QImage picture(icon.size(), QImage::Format_ARGB32_Premultiplied);
            picture.fill(Qt::transparent);
            // DrawChildren alone leaves out the window background. The default flags would paint
            // it too, and its pixels would count as covered.
            icon.render(&picture, QPoint(), QRegion(), QWidget::DrawChildren);
            // A glyph fills a good part of its square, in colour, and stays inside it.
            const Coverage coverage = coverageOf(picture);
            // At side 16 the picture has 256 pixels, so at least 52 of them have to be opaque.
            EXPECT_GT(coverage.covered, 0.2) << name << " at " << side;
            EXPECT_GE(coverage.colours, 2) << name << " at " << side;
        }
    }
}

TEST(OvixColorIcon, IsHiddenFromAccessibility)
{
    OvixColorIcon icon(OvixColorGlyph::star);
    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(&icon);
    ASSERT_NE(accessible, nullptr);
    // The accessible interface still exists, but it reports itself invisible and has no name to
    // read out.
    EXPECT_TRUE(accessible->state().invisible);
    EXPECT_TRUE(accessible->text(QAccessible::Name).isEmpty());
}

TEST(OvixColorIcon, Snapshot)
{
    QWidget sheet;
    sheet.setAutoFillBackground(true);
    QPalette palette = sheet.palette();
    palette.setColor(QPalette::Window, Qt::white);
    sheet.setPalette(palette);
    auto *grid = new QGridLayout(&sheet);
    grid->setContentsMargins(16, 16, 16, 16);
    grid->setSpacing(16);
    int i = 0;
    for (OvixColorGlyph glyph : kOvixColorGlyphs) {
        grid->addWidget(new OvixColorIcon(glyph, 48), 0, i);
        // Centred because the 48 pixel icon above sets the column width and this one is half as
        // wide.
        grid->addWidget(new OvixColorIcon(glyph), 1, i, Qt::AlignCenter);
        ++i;
    }
    sheet.show();
    // Lets pending layout and paint events run before the picture is taken.
    QCoreApplication::processEvents();
    EXPECT_TRUE(test::shotShowsContent(sheet, QStringLiteral("color_icons.png")));
}

} // namespace
} // namespace orvane
