/*
 * Builds the boot canvas against a trace ring on a hand-driven clock, then checks what it records
 * and what it paints. The first test reads the ring back. The second grabs the canvas into an
 * image and compares the children's geometry, text and colours, and two sampled pixels, with the
 * expected page.
 */
#include "ui/kit/brand_mark.h"
#include "desktop/boot/boot_canvas.h"
#include "desktop/boot/boot_trace.h"
#include "manual_time.h"

#include <QDir>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <gtest/gtest.h>

namespace orvane {
namespace {

// Both canvases share one ring and neither is shown, so the line comes from construction. The
// once-only mark has to be kept with the ring: a second canvas on the same ring adds nothing.
TEST(DskBootCanvas, TracesOncePerEngine)
{
    test::ManualTime time;
    BootTraceRing ring([](const QString &) {}, time, time);
    DskBootCanvas first(ring);
    DskBootCanvas second(ring);
    EXPECT_EQ(ring.lines(), QStringList{QStringLiteral("[boot] canvas ok")});
}

TEST(DskBootCanvas, CentresTheMarkWithTheSloganBelowOnTheDarkSurface)
{
    test::ManualTime time;
    BootTraceRing ring([](const QString &) {}, time, time);
    DskBootCanvas canvas(ring);
    // Nothing is made for a canvas that is replaced before it shows.
    EXPECT_EQ(canvas.findChild<BrandMark *>(), nullptr);
    // The mark does not exist until the canvas is sized and grabbed, so the child look-ups below
    // have to come after these two steps.
    canvas.resize(1024, 620);
    const QImage shot = canvas.grab().toImage();
    // Set ORVANE_SNAPSHOT_DIR to look at the page.
    if (const QString dir = qEnvironmentVariable("ORVANE_SNAPSHOT_DIR"); !dir.isEmpty())
        shot.save(QDir(dir).filePath(QStringLiteral("boot_canvas.png")));

    EXPECT_EQ(canvas.objectName(), QStringLiteral("dsk-boot-canvas"));
    auto *mark = canvas.findChild<BrandMark *>(QStringLiteral("dsk-boot-mark"));
    auto *slogan = canvas.findChild<QLabel *>(QStringLiteral("dsk-boot-slogan"));
    ASSERT_NE(mark, nullptr);
    ASSERT_NE(slogan, nullptr);
    EXPECT_EQ(mark->size(), QSize(120, 120));
    EXPECT_EQ(mark->tone(), QColor(Qt::white));
    EXPECT_EQ(mark->geometry().center().x(), canvas.rect().center().x());
    EXPECT_EQ(slogan->geometry().center().x(), canvas.rect().center().x());
    // QRect::bottom() is top + height - 1. A mark at top 100 with height 120 has bottom 219 and
    // the free space starts at 220, hence the extra 1.
    EXPECT_EQ(slogan->geometry().top() - mark->geometry().bottom() - 1, DskBootCanvas::kSloganGap);
    EXPECT_EQ(slogan->height(), 21); // 14 at line height 1.5
    const int columnTop = mark->geometry().top();
    const int columnBottom = slogan->geometry().bottom() + 1;
    // An odd leftover height cannot be split evenly, so the spaces above and below may differ by
    // one pixel.
    EXPECT_LE(std::abs(columnTop - (canvas.height() - columnBottom)), 1); // centred vertically
    EXPECT_EQ(slogan->text(), brandSlogan());
    EXPECT_EQ(slogan->textFormat(), Qt::PlainText);
    EXPECT_EQ(slogan->font().pixelSize(), 14);
    EXPECT_EQ(slogan->palette().color(QPalette::WindowText), QColor(Qt::white));

    EXPECT_EQ(shot.pixel(5, 5), DskBootCanvas::kSurface);
    EXPECT_NE(shot.pixel(mark->geometry().center()), DskBootCanvas::kSurface);
}

} // namespace
} // namespace orvane
