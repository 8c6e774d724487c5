#include "stickers/sticker_grid_geometry.h"

#include <gtest/gtest.h>

namespace orvane::test {
namespace {

TEST(StickerGridGeometry, FourSquareCellsARowEightApartInsideTwelvePixels)
{
    struct Case
    {
        int width;
        int count;
        int side;
        int height;
        int index;
        QRect cell;
    };
    const Case cases[] = {
        // (400 - 24 - 24) / 4 = 88
        {400, 1, 88, 24 + 88, 0, {12, 12, 88, 88}},
        {400, 4, 88, 24 + 88, 3, {12 + 3 * 96, 12, 88, 88}},
        {400, 5, 88, 24 + 2 * 88 + 8, 4, {12, 12 + 96, 88, 88}},
        {400, 0, 88, 24, 0, {12, 12, 88, 88}},
        // A width that does not divide evenly loses the remainder at the right edge.
        {403, 9, 88, 24 + 3 * 88 + 16, 8, {12, 12 + 2 * 96, 88, 88}},
        {10, 1, 1, 25, 0, {12, 12, 1, 1}},
    };
    for (const Case &c : cases) {
        const StickerGridGeometry grid{c.width, c.count};
        EXPECT_EQ(grid.cellSide(), c.side) << c.width;
        EXPECT_EQ(grid.height(), c.height) << c.width << " " << c.count;
        EXPECT_EQ(grid.cellRect(c.index), c.cell) << c.width << " " << c.index;
    }
    EXPECT_EQ(StickerGridGeometry({400, 300}).rows(), 75);
}

TEST(WheelPull, UpwardTurnsAtTheTopAddUpUntilAPauseOrAnotherTurn)
{
    struct Turn
    {
        bool atTop;
        int delta;
        quint64 at;
        double pull;
    };
    const Turn turns[] = {
        {false, 120, 0, 0},     // still scrolling the list up: no pull
        {true, 120, 100, 32},   // at the top: one notch
        {true, 60, 200, 48},    // a fine-grained wheel adds its share
        {true, 120, 300, 80},   // past the arm distance
        {true, -120, 400, 0},   // a turn down ends the pull
        {true, 120, 500, 32},
        {true, 120, 1200, 32},  // after a pause the count starts again
        {false, 120, 1300, 0},  // the list left the top
    };
    WheelPull wheel;
    for (const Turn &t : turns)
        EXPECT_DOUBLE_EQ(wheel.turn(t.atTop, t.delta, t.at), t.pull) << t.at;
}

} // namespace
} // namespace orvane::test
