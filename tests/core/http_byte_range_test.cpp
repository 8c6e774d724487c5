#include "core/transport/http_byte_range.h"

#include <gtest/gtest.h>

namespace orvane {
namespace {

struct ByteRangeCase
{
    const char *header;
    qint64 size;
    HttpByteRange expected;
};

// What a server answers to one "Range" header: clients resume ("bytes=a-"), probe
// ("bytes=0-n" past the end) and seek ("bytes=a-b").
const ByteRangeCase kByteRangeCases[] = {
    {"", 1000, {200, 0, 1000, {}}},
    {"bytes=0-262143", 1000, {206, 0, 1000, "bytes 0-999/1000"}}, // longer than the file: clipped
    {"bytes=400-", 1000, {206, 400, 600, "bytes 400-999/1000"}},
    {"bytes=10-19", 1000, {206, 10, 10, "bytes 10-19/1000"}},
    {"bytes=0-0", 1000, {206, 0, 1, "bytes 0-0/1000"}},
    {"bytes=-10", 1000, {206, 990, 10, "bytes 990-999/1000"}},
    {"bytes=-5000", 1000, {206, 0, 1000, "bytes 0-999/1000"}}, // more than there is: all of it
    {"bytes=30-999999999999999999", 1000, {206, 30, 970, "bytes 30-999/1000"}},
    {"bytes=-999999999999999999", 1000, {206, 0, 1000, "bytes 0-999/1000"}},
    {"bytes=999-", 1000, {206, 999, 1, "bytes 999-999/1000"}},
    {"  bytes=10-19  ", 1000, {206, 10, 10, "bytes 10-19/1000"}},
    {"Bytes=10-19", 1000, {206, 10, 10, "bytes 10-19/1000"}}, // the unit's case does not matter
    {"bytes=1000-", 1000, {416, 0, 0, "bytes */1000"}},       // a part file already whole
    {"bytes=5000-6000", 1000, {416, 0, 0, "bytes */1000"}},
    {"bytes=-0", 1000, {416, 0, 0, "bytes */1000"}},
    {"bytes=0-", 0, {416, 0, 0, "bytes */0"}},
    {"bytes=-1", 0, {416, 0, 0, "bytes */0"}},
    {"", 0, {200, 0, 0, {}}},
    // Ignored: the whole file.
    {"bytes=0-1,5-6", 1000, {200, 0, 1000, {}}},
    {"bytes=-5,0-1", 1000, {200, 0, 1000, {}}},
    {"bytes=0-1,", 1000, {200, 0, 1000, {}}},
    {"bytes=20-10", 1000, {200, 0, 1000, {}}},
    {"bytes=-", 1000, {200, 0, 1000, {}}},
    {"bytes=", 1000, {200, 0, 1000, {}}},
    {"bytes=10", 1000, {200, 0, 1000, {}}},
    {"bytes= 10-19", 1000, {200, 0, 1000, {}}},
    {"bytes=+10-19", 1000, {200, 0, 1000, {}}},
    {"bytes=0x10-19", 1000, {200, 0, 1000, {}}},
    {"bytes=1234567890123456789-", 1000, {200, 0, 1000, {}}}, // past what a length can be
    {"bytes=-1234567890123456789", 1000, {200, 0, 1000, {}}},
    {"bytes 10-19", 1000, {200, 0, 1000, {}}},
    {"pages=1-2", 1000, {200, 0, 1000, {}}},
    {"bytesx=1-2", 1000, {200, 0, 1000, {}}},
};

TEST(HttpByteRangeTest, AnswersOneRangeAndIgnoresTheRest)
{
    for (const ByteRangeCase &c : kByteRangeCases) {
        SCOPED_TRACE(testing::Message() << '"' << c.header << "\" of " << c.size);
        const HttpByteRange got = httpByteRange(c.header, c.size);
        EXPECT_EQ(got.status, c.expected.status);
        EXPECT_EQ(got.first, c.expected.first);
        EXPECT_EQ(got.length, c.expected.length);
        EXPECT_EQ(got.contentRange, c.expected.contentRange);
    }
}

} // namespace
} // namespace orvane
