/*
 * Checks how jsonInteger turns a JSON value into a signed 64-bit integer: fractions are cut toward
 * zero, numbers out of range stop at the nearer end, and values that are not numbers give none.
 */
#include "core/base/json_read.h"

#include <limits>

#include <gtest/gtest.h>

namespace orvane {
namespace {

TEST(JsonInteger, WholePartClampedTo64Bits)
{
    constexpr qint64 kMax = std::numeric_limits<qint64>::max();
    constexpr qint64 kMin = std::numeric_limits<qint64>::min();
    // 9007199254740993 is 2^53 + 1, so its row fails if integers pass through a double.
    const struct
    {
        Json value;
        std::optional<qint64> expected;
    } cases[] = {
        {Json(3.9), 3},
        {Json(-2.5), -2},
        {Json(9007199254740993LL), 9007199254740993LL},
        {Json(kMin), kMin},
        {Json(std::numeric_limits<quint64>::max()), kMax}, // not wrapped round to -1
        {Json(quint64(kMax) + 1), kMax},
        {Json(1e300), kMax},
        {Json(-1e300), kMin},
        {Json(9223372036854775807.0), kMax}, // 2^63 as a double
        {Json("12"), std::nullopt},
        {Json(), std::nullopt},
        {Json(true), std::nullopt},
        {Json::array({1}), std::nullopt},
    };
    for (const auto &c : cases)
        EXPECT_EQ(jsonInteger(c.value), c.expected) << c.value.dump();
}

} // namespace
} // namespace orvane
