// What every start of the program maps: FFmpeg and its codec libraries (about ninety shared
// libraries, some 50 ms and 25 MiB resident) wait until media work asks for them, the QR
// code library until the first code is drawn, and Qt Positioning until the first position source.
#include "media/av/av_api.h"
#include "media/location/position_source.h"
#include "run_task.h"
#include "ui/kit/qr_code_image.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace orvane {
namespace {

bool processMaps(const char *library)
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains(library);
}

TEST(ProgramLibraries, FfmpegIsLoadedOnFirstMediaWorkNotAtStart)
{
    // This test program links what the program links, and nothing of it has done media work.
    EXPECT_FALSE(processMaps("libavformat.so"));
    EXPECT_FALSE(processMaps("libavcodec.so"));
    ASSERT_TRUE(media::avAvailable());
    EXPECT_TRUE(processMaps("libavformat.so"));
    const media::AvApi &api = media::avApi();
    EXPECT_NE(api.avformat_open_input, nullptr);
    EXPECT_NE(api.sws_scale, nullptr);
    EXPECT_NE(api.swr_convert, nullptr);
    const AVRational from{1, 1000};
    const AVRational to{1, 90000};
    EXPECT_EQ(api.av_rescale_q(2, from, to), 180);
}

TEST(ProgramLibraries, QrEncoderIsLoadedWithTheFirstCode)
{
    EXPECT_FALSE(processMaps("libqrencode.so"));
    const std::optional<QrMatrix> matrix = encodeQrText(QStringLiteral("orvane://qr/sample"));
    ASSERT_TRUE(matrix.has_value());
    EXPECT_EQ(matrix->modules.size(), qsizetype(matrix->width) * matrix->width);
    EXPECT_TRUE(processMaps("libqrencode.so"));
}

TEST(ProgramLibraries, QtPositioningIsLoadedWithTheFirstPositionSource)
{
    // Nothing of this test program has located before this test.
    EXPECT_FALSE(processMaps("libQt6Positioning.so"));
    EXPECT_FALSE(processMaps("liborvane_qtposition.so"));

    QTemporaryDir folder;
    QFile nmea(folder.filePath(QStringLiteral("shanghai.nmea")));
    ASSERT_TRUE(nmea.open(QIODevice::WriteOnly));
    nmea.write("$GPGGA,020000.00,3113.8240,N,12128.4220,E,1,09,0.9,12.0,M,8.5,M,,*62\n"
               "$GPRMC,020000.00,A,3113.8240,N,12128.4220,E,0.0,0.0,160126,,,A*5C\n");
    nmea.close();
    const std::unique_ptr<media::PositionSource> source = media::createQtPositionSource(nmea.fileName());
    ASSERT_NE(source, nullptr) << "the library or Qt's nmea position plugin could not be loaded";
    EXPECT_TRUE(processMaps("liborvane_qtposition.so"));
    EXPECT_TRUE(processMaps("libQt6Positioning.so"));

    // What Qt reads comes back through the library whole.
    const media::PositionReading reading = test::runTask(source->requestOne(std::chrono::seconds(5)));
    ASSERT_TRUE(reading.fix.has_value()) << int(reading.error);
    EXPECT_NEAR(reading.fix->lat, 31.2304, 1e-6);
    EXPECT_NEAR(reading.fix->lng, 121.4737, 1e-6);
    // The library gives NMEA a receiver's range error, so the dilution makes an accuracy.
    ASSERT_TRUE(reading.fix->horizontalAccuracy.has_value());
    EXPECT_GT(*reading.fix->horizontalAccuracy, 0);
    EXPECT_LT(*reading.fix->horizontalAccuracy, 100);
}

} // namespace
} // namespace orvane
