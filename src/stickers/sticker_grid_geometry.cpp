/*
 * Places square sticker cells in rows by arithmetic on a width and a count, and sums upward wheel
 * turns at a list's top into a pull distance.
 */
#include "stickers/sticker_grid_geometry.h"

#include <algorithm>

namespace orvane {

int StickerGridGeometry::cellSide() const
{
    const int free = width - 2 * kPadding - (kColumns - 1) * kGap;
    return std::max(1, free / kColumns);
}

// Rounds up, so 5 cells take (5 + 3) / 4 = 2 rows.
int StickerGridGeometry::rows() const { return count <= 0 ? 0 : (count + kColumns - 1) / kColumns; }

int StickerGridGeometry::height() const
{
    const int n = rows();
    return 2 * kPadding + (n == 0 ? 0 : n * cellSide() + (n - 1) * kGap);
}

QRect StickerGridGeometry::cellRect(int index) const
{
    const int side = cellSide();
    const int column = index % kColumns;
    const int row = index / kColumns;
    return {kPadding + column * (side + kGap), kPadding + row * (side + kGap), side, side};
}

double WheelPull::turn(bool atTop, int angleDeltaY, quint64 timestampMillis)
{
    // Adding to last_ avoids the unsigned wrap that a subtraction would give for an older time
    // stamp.
    const bool paused = pull_ > 0 && timestampMillis > last_ + kPauseMillis;
    last_ = timestampMillis;
    if (!atTop || angleDeltaY <= 0 || paused)
        pull_ = 0;
    if (atTop && angleDeltaY > 0)
        pull_ += kPerNotch * angleDeltaY / 120.0;
    return pull_;
}

} // namespace orvane
