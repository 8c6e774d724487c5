// What every start of the program maps: FFmpeg and its codec libraries (about ninety shared
// libraries, some 50 ms and 25 MiB resident) wait until media work asks for them, and the QR
// code library until the first code is drawn.
#include "media/av/av_api.h"
#include "ui/kit/qr_code_image.h"

#include <QFile>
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

} // namespace
} // namespace orvane
