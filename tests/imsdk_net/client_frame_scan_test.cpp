#include "imsdk_host/client_frame_scan.h"

#include <QList>
#include <gtest/gtest.h>

namespace orvane {

namespace {

QByteArray scanFrame(bool masked, quint64 length)
{
    QByteArray frame(1, char(0x81));
    const char mask = masked ? char(0x80) : char(0);
    if (length < 126) {
        frame += char(mask | char(length));
    } else if (length < 65536) {
        frame += char(mask | 126);
        frame += char(length >> 8);
        frame += char(length & 0xff);
    } else {
        frame += char(mask | 127);
        for (int shift = 56; shift >= 0; shift -= 8)
            frame += char((length >> shift) & 0xff);
    }
    if (masked)
        frame += QByteArray(4, '\x5a');
    // A payload of header-like bytes: an unmasked-looking pair inside it must not count.
    return frame + QByteArray(qsizetype(length), '\x81');
}

struct ScanCase
{
    const char *name;
    QByteArray stream;
    bool sound;
};

class ClientFrameScanTest : public ::testing::TestWithParam<ScanCase>
{
};

// The same verdict whether the bytes come at once or one at a time.
TEST_P(ClientFrameScanTest, SeesEveryFramesMaskBit)
{
    ClientFrameScan whole;
    EXPECT_EQ(whole.feed(GetParam().stream), GetParam().sound);
    ClientFrameScan pieces;
    bool sound = true;
    for (const char byte : GetParam().stream)
        sound = pieces.feed(QByteArrayView(&byte, 1));
    EXPECT_EQ(sound, GetParam().sound);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ClientFrameScanTest,
    ::testing::Values(ScanCase{"MaskedShort", scanFrame(true, 5) + scanFrame(true, 0), true},
                      ScanCase{"Masked16BitLength", scanFrame(true, 300) + scanFrame(true, 2), true},
                      ScanCase{"Masked64BitLength", scanFrame(true, 70000) + scanFrame(true, 1), true},
                      ScanCase{"UnmaskedFirst", scanFrame(false, 5), false},
                      ScanCase{"UnmaskedAfterLongMasked", scanFrame(true, 300) + scanFrame(false, 3), false},
                      ScanCase{"UnmaskedHeadOnly", scanFrame(false, 0).left(2), false}),
    [](const auto &info) { return std::string(info.param.name); });

// What comes before the unmasked frame's head is handed over; nothing from the head on.
TEST(ClientFrameScan, TakesTheBytesBeforeTheFirstUnmaskedFrame)
{
    const QByteArray sound = scanFrame(true, 5) + scanFrame(true, 300);
    ClientFrameScan scan;
    EXPECT_EQ(scan.take(sound + scanFrame(false, 4) + scanFrame(true, 1)), sound.size());
    EXPECT_EQ(scan.take(scanFrame(true, 1)), 0);
}

} // namespace

} // namespace orvane
