#pragma once

#include <QRect>

namespace orvane {

// The stickers page's grid: four square cells a row, 8 pixels apart, 12 pixels of padding
// around them; the cells share the width that is left.
struct StickerGridGeometry
{
    static constexpr int kColumns = 4;
    static constexpr int kGap = 8;
    static constexpr int kPadding = 12;

    int width = 0;
    int count = 0;

    int cellSide() const;
    int rows() const;
    // The whole grid's height, padding included; just the padding when there are no cells.
    int height() const;
    QRect cellRect(int index) const;
};

// Whether wheel turns past the top of a list add up to a pull that reloads it: turns that
// scroll upwards while the list already stands at its top, no more than a short pause apart,
// pull it by a fixed distance per notch.
class WheelPull
{
public:
    static constexpr double kPerNotch = 32;   // pixels of pull for one 120-unit notch
    static constexpr int kPauseMillis = 600; // a longer pause starts the count again

    // One wheel turn: `atTop` before it is applied, its vertical angle delta (positive is
    // upwards) and its time stamp. Answers the pull so far; 0 when this turn pulls nothing.
    double turn(bool atTop, int angleDeltaY, quint64 timestampMillis);
    void reset() { pull_ = 0; }

private:
    double pull_ = 0;
    quint64 last_ = 0;
};

} // namespace orvane
