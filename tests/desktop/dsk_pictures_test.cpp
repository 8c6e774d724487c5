/*
 * Checks the shared picture cache behind the painted faces. Painting a face with an address asks
 * the loader for it and draws the letter meanwhile; when the picture lands, arrived is emitted and
 * the next paint shows it. The cache is one object for the whole process, so the fixture installs
 * its loader before each test and removes it afterwards. Manual time decides when an answer comes.
 */
#include "core/async/sleep.h"
#include "desktop/shell/dsk_pictures.h"
#include "desktop/shell/dsk_shell_glyph.h"

#include "manual_time.h"
#include "run_task.h"

#include <QCoreApplication>
#include <QImage>
#include <QPainter>
#include <QSignalSpy>
#include <gtest/gtest.h>

namespace orvane::test {
namespace {

using namespace std::chrono_literals;

// 400 px is well above the 160 checked later, so a picture kept unscaled would be noticed.
QPixmap dskSolidPicture(QRgb colour, int side = 400)
{
    QPixmap picture(side, side);
    picture.fill(QColor::fromRgba(colour));
    return picture;
}

// Pictures arrive 100 ms after they are asked for; "bad" addresses fail.
class DskPicturesTest : public ::testing::Test
{
protected:
    DskPicturesTest()
    {
        DskPictures::instance().setLoader([this](QString url) -> QCoro::Task<std::optional<QPixmap>> {
            asked.append(url);
            // Waits on the manual clock: nothing arrives until a test advances time and lets the
            // event loop run.
            co_await sleepFor(time, 100ms);
            if (url.contains(QLatin1String("bad")))
                co_return std::nullopt;
            co_return dskSolidPicture(0xFFFF0000);
        });
    }
    ~DskPicturesTest() override
    {
        time.advance(1s); // nothing of this test answers into the next one
        QCoreApplication::processEvents();
        // The loader captured this fixture and must not stay in the shared object after it.
        DskPictures::instance().setLoader({});
    }

    // Paints a 40 px face and returns its middle pixel: the letter's look or the picture's colour.
    // Painting is also what triggers the fetch.
    QRgb faceCentre(const std::optional<QString> &url)
    {
        QImage canvas(40, 40, QImage::Format_ARGB32_Premultiplied);
        canvas.fill(Qt::white);
        QPainter painter(&canvas);
        paintDskFace(painter, QRectF(0, 0, 40, 40), QStringLiteral("林晓"), 7, url);
        painter.end();
        return canvas.pixel(20, 20);
    }

    ManualTime time{1'773'000'000'000'000};
    QStringList asked;
};

TEST_F(DskPicturesTest, AFaceIsALetterUntilItsPictureArrivesAndEachAddressIsFetchedOnce)
{
    DskPictures &pictures = DskPictures::instance();
    QSignalSpy arrived(&pictures, &DskPictures::arrived);
    // The look without an address, used as the reference for "not arrived yet".
    const QRgb letter = faceCentre(std::nullopt);
    const QString url = QStringLiteral(" https://cdn.example/a.png ");

    EXPECT_EQ(faceCentre(url), letter);
    EXPECT_EQ(faceCentre(url), letter);
    EXPECT_EQ(asked, (QStringList{"https://cdn.example/a.png"})) << "asked once, trimmed";

    time.advance(100ms);
    ASSERT_TRUE(spinUntil([&arrived] { return arrived.count() == 1; }));
    EXPECT_EQ(faceCentre(url), qRgb(255, 0, 0));
    ASSERT_TRUE(pictures.picture(url));
    EXPECT_LE(pictures.picture(url)->width(), 160) << "kept scaled down";
}

TEST_F(DskPicturesTest, AFailedPictureIsNotAskedAgainAndANewLoaderDropsLateAnswers)
{
    DskPictures &pictures = DskPictures::instance();
    QSignalSpy arrived(&pictures, &DskPictures::arrived);
    EXPECT_FALSE(pictures.picture(QStringLiteral("https://cdn.example/bad.png")));
    time.advance(100ms);
    QCoreApplication::processEvents();
    // The failure is remembered: this second request returns nothing and leaves asked at one
    // entry.
    EXPECT_FALSE(pictures.picture(QStringLiteral("https://cdn.example/bad.png")));
    EXPECT_EQ(asked.size(), 1);
    EXPECT_FALSE(pictures.picture(QStringLiteral("   "))) << "no address, nothing asked";
    EXPECT_EQ(asked.size(), 1);

    // Starts a fetch that is still under way when the loader is replaced on the next line.
    EXPECT_FALSE(pictures.picture(QStringLiteral("https://cdn.example/b.png")));
    pictures.setLoader({}); // signed out: a picture of the old run must not land
    time.advance(100ms);
    QCoreApplication::processEvents();
    // Covers both cases at once: neither the failed picture nor the late one may emit arrived.
    EXPECT_EQ(arrived.count(), 0);
    EXPECT_FALSE(pictures.picture(QStringLiteral("https://cdn.example/b.png")));
}

} // namespace
} // namespace orvane::test
